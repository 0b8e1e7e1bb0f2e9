; The install directory, decided before anything is changed: a folder that
; velmarrow.exe and uninstall.exe can use for the whole life of the
; installation, or a refusal that says which rule it breaks and what to choose
; instead. None of these functions writes anything: a run that is killed or
; refuses while they run leaves everything as it was.
;
; Needs, from build-installer.sh,
;   IMAGE_LONGEST_PATH  the length of the longest path below the install
;                       directory (image, programs, start log), in UTF-16
;                       characters as Windows counts them

!include WinMessages.nsh

!ifndef IMAGE_LONGEST_PATH
  !error "define IMAGE_LONGEST_PATH (build-installer.sh does)"
!endif

; The launcher composes <install directory>\runtime\bin\javaw.exe, and
; uninstall.exe <install directory>\velmarrow.exe, in 259 characters: from
; 238 characters the application no longer starts.
!define LAUNCHER_LONGEST_DIRECTORY 237
; Every file must stay under 260 characters in <install directory>.new too,
; where the new files are laid out before they replace the old ones: rmdir /s
; stops at the first longer path and leaves most of the installation behind.
!define /math IMAGE_LONGEST_DIRECTORY 254 - ${IMAGE_LONGEST_PATH}
!if ${IMAGE_LONGEST_DIRECTORY} < ${LAUNCHER_LONGEST_DIRECTORY}
  !define LONGEST_INSTALL_DIRECTORY ${IMAGE_LONGEST_DIRECTORY}
!else
  !define LONGEST_INSTALL_DIRECTORY ${LAUNCHER_LONGEST_DIRECTORY}
!endif

; A drive root is a folder like any other: it gets \Velmarrow.
AllowRootDirInstall true

; The folder as the user typed it, then normalised. NSIS mangles whatever is
; put into $INSTDIR (it drops every / and a trailing \ or blank), so the
; rules read the folder here, and $INSTDIR only gets it normalised.
Var Folder
; Why the install directory cannot be used; empty while it can.
Var Refusal

; Sets $Folder to the text after the first " /D=" of the arguments, as
; typed: it comes last and unquoted, and may hold blanks. NSIS silently
; ignores a /D= it finds invalid (a drive root, a relative path, forward
; slashes) and installs into the default folder instead; here such a folder
; is refused. Without /D=, $Folder is $INSTDIR as NSIS set it.
Function TakeInstallDirectoryArgument
  Push $0
  StrCpy $Folder "$INSTDIR"
  System::Call 'kernel32::GetCommandLineW() p .r0'
  System::Call 'shlwapi::PathGetArgsW(p r0) p .r0'
  ; The blank before the first argument belongs to the program's name.
  IntPtrOp $0 $0 - 2
  System::Call 'msvcrt::wcsstr(p r0, w " /D=") p .r0'
  ${If} $0 P<> 0
    ; Copied from the value itself, so that a text longer than NSIS can hold
    ; is cut far beyond the longest folder allowed, and still refused.
    IntPtrOp $0 $0 + 8
    System::Call 'kernel32::lstrcpynW(w .s, p r0, i ${NSIS_MAX_STRLEN})'
    Pop $Folder
  ${EndIf}
  Pop $0
FunctionEnd

; Silent: a folder that cannot be used ends the run with exit code 2, before
; anything is changed. Interactive: the directory page shows the folder
; normalised where it can be, and refuses it when the user clicks Install.
Function RefuseInstallDirectoryWhenSilent
  Call FindInstallDirectoryRefusal
  ${If} ${Silent}
    Call GiveUpOnRefusal
  ${EndIf}
FunctionEnd

; The directory page keeps the user on it until the folder can be used. The
; folder is read from the page's box as typed, and a usable one is written
; back normalised: NSIS reads the box once more after this function.
Function LeaveDirectoryPage
  Push $0
  Push $1
  FindWindow $0 "#32770" "" $HWNDPARENT
  GetDlgItem $0 $0 1019
  System::Call 'user32::GetWindowTextW(p r0, w .r1, i ${NSIS_MAX_STRLEN})'
  StrCpy $Folder "$1"
  Call FindInstallDirectoryRefusal
  ${If} $Refusal != ""
    MessageBox MB_OK|MB_ICONSTOP "$Refusal"
    Pop $1
    Pop $0
    Abort
  ${EndIf}
  SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
  Pop $1
  Pop $0
FunctionEnd

; Before the first change: the folder chosen on the page is checked again,
; as the registered installation may have moved since.
Function CheckInstallDirectory
  StrCpy $Folder "$INSTDIR"
  Call FindInstallDirectoryRefusal
  Call GiveUpOnRefusal
FunctionEnd

; With a refusal: says why (a silent run shows nothing) and ends the run
; with exit code 2.
Function GiveUpOnRefusal
  ${If} $Refusal != ""
    MessageBox MB_OK|MB_ICONSTOP "$Refusal" /SD IDOK
    SetErrorLevel 2
    Abort "$Refusal"
  ${EndIf}
FunctionEnd

; Normalises $Folder and sets $Refusal to the first rule it breaks, or to ""
; when it can be used; $INSTDIR gets $Folder. Each rule below leaves $Refusal
; as it is once it is set.
Function FindInstallDirectoryRefusal
  StrCpy $Refusal ""
  Call RefusePercentSign
  Call RefuseDevicePathSpelling
  Call RefuseRelativePath
  Call RefuseForbiddenCharacter
  Call NormaliseInstallDirectory
  Call EndInInstallFolderName
  Call RefuseTrailingDotOrBlank
  Call RefuseTooLongForLauncher
  Call RefuseTooLongForFiles
  Call RefuseAroundRegisteredInstallation
  Call RefuseUnreachableFolder
  Call RefuseFullDrive
  StrCpy $INSTDIR "$Folder"
FunctionEnd

; uninstall.exe hands its folder to cmd, which expands %NAME% even inside
; quotes: it never does so for a folder with a %, which then stays for good.
Function RefusePercentSign
  Push $0
  ${If} $Refusal == ""
    StrCpy $0 "$Folder"
    System::Call 'msvcrt::wcschr(w r0, i 37) p .r0'
    ${If} $0 P<> 0
      StrCpy $Refusal "$Folder holds a %, which Windows reads as part of a variable's name: ${DISPLAY_NAME} could not be removed from this folder.$\r$\n$\r$\nChoose a folder without %."
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; \\?\ and \\.\ spellings pass names to the file system as they are, trailing
; dots included: the programs, which see the usual spelling, would not
; recognise their own folder.
Function RefuseDevicePathSpelling
  Push $0
  Push $1
  ${If} $Refusal == ""
    StrCpy $0 "$Folder" 4
    StrCpy $1 "$0" 1 2
    StrCpy $0 "$0" 2
    ${If} $0 == "\\"
    ${OrIf} $0 == "//"
      ${If} $1 == "?"
      ${OrIf} $1 == "."
        StrCpy $Refusal "$Folder is spelt with \\$1\, which ${DISPLAY_NAME} cannot start from.$\r$\n$\r$\nChoose the folder without \\$1\ in front, for example $LOCALAPPDATA\Programs."
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; A path without its drive (or share) would be taken relative to whatever
; folder the installer happens to run in.
Function RefuseRelativePath
  Push $0
  ${If} $Refusal == ""
    Push "$Folder"
    Call IsFullPath
    Pop $0
    ${If} $0 == 0
      StrCpy $Refusal "$Folder is not a full path.$\r$\n$\r$\nChoose a full path, starting with the drive letter (or \\server\share), for example $LOCALAPPDATA\Programs."
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; Takes a path from the stack; pushes 1 when it starts with a drive letter,
; a colon and a slash, or with a share (\\server\share), else 0. Either kind
; of slash counts: normalising turns / into \.
Function IsFullPath
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $1 "$0" 1
  StrCpy $2 "$0" 1 1
  StrCpy $3 "$0" 1 2
  ${If} $2 == ":"
  ${AndIf} $1 != "\"
  ${AndIf} $1 != "/"
  ${AndIf} $1 != ":"
    StrCpy $0 0
    ${If} $3 == "\"
    ${OrIf} $3 == "/"
      StrCpy $0 1
    ${EndIf}
  ${Else}
    Push "$0"
    Call IsShareFolder
    Pop $0
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Takes a path from the stack; pushes 1 when it starts with two slashes, a
; server name, a slash and a share name, else 0.
Function IsShareFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $1 "$0" 2
  StrCpy $0 "$0" "" 2
  ${If} $1 != "\\"
  ${AndIf} $1 != "//"
  ${AndIf} $1 != "\/"
  ${AndIf} $1 != "/\"
    StrCpy $0 0
  ${Else}
    ; The server: at least one character before the next slash.
    StrCpy $2 0
    ${Do}
      StrCpy $1 "$0" 1 $2
      ${If} $1 == ""
      ${OrIf} $1 == "\"
      ${OrIf} $1 == "/"
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    IntOp $3 $2 + 1
    StrCpy $3 "$0" 1 $3
    ${If} $2 > 0
    ${AndIf} $1 != ""
    ${AndIf} $3 != ""
    ${AndIf} $3 != "\"
    ${AndIf} $3 != "/"
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Characters no folder name may hold; a colon past the drive would name an
; alternate data stream, a double quote would end the registered commands.
Function RefuseForbiddenCharacter
  Push $0
  Push $1
  ${If} $Refusal == ""
    StrCpy $0 "$Folder" "" 2
    StrCpy $1 '*?"<>|:'
    System::Call 'msvcrt::wcspbrk(w r0, w r1) p .r0'
    ${If} $0 P<> 0
      StrCpy $Refusal "$Folder holds a character that Windows does not allow in a folder name: * ? $\" < > | or a : after the drive.$\r$\n$\r$\nChoose a folder without them."
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The spelling Windows itself uses for the folder: \ for /, no . or ..
; folders, no dots or blanks at the end. Both programs find their folder by
; their own path, which Windows reports in this spelling.
Function NormaliseInstallDirectory
  Push $0
  Push $1
  ${If} $Refusal == ""
    StrCpy $0 "$Folder"
    System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r0, p 0) i .r1'
    ${If} $1 = 0
    ${OrIf} $1 >= ${NSIS_MAX_STRLEN}
      StrCpy $Refusal "$Folder is not a path that Windows can use.$\r$\n$\r$\nChoose another folder, for example $LOCALAPPDATA\Programs."
    ${Else}
      StrCpy $Folder "$0"
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; uninstall.exe refuses to remove a folder with another name, so the chosen
; folder always ends in one named Velmarrow (any letter case).
Function EndInInstallFolderName
  Push $0
  ${If} $Refusal == ""
    ${Do}
      StrCpy $0 "$Folder" 1 -1
      ${IfThen} $0 != "\" ${|} ${ExitDo} ${|}
      StrCpy $Folder "$Folder" -1
    ${Loop}
    ${GetFileName} "$Folder" $0
    ${If} $0 != "${FOLDER_NAME}"
      StrCpy $Folder "$Folder\${FOLDER_NAME}"
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; Windows drops dots and blanks at the end of a name when it opens a path:
; a folder so named could be made, but no program would find it again.
; Normalising removes them from the last name; Wine from every name.
Function RefuseTrailingDotOrBlank
  Push $0
  Push $1
  ${If} $Refusal == ""
    StrCpy $0 "$Folder\"
    System::Call 'msvcrt::wcsstr(w r0, w ".\") p .r1'
    System::Call 'msvcrt::wcsstr(w r0, w " \") p .r0'
    ${If} $0 P<> 0
    ${OrIf} $1 P<> 0
      StrCpy $Refusal "A folder name in $Folder ends in a dot or a blank, which Windows drops when it opens the folder.$\r$\n$\r$\nChoose names without a dot or blank at the end."
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; From 238 characters velmarrow.exe cannot compose the runtime's path and
; exits without a word; from 246 uninstall.exe cannot find its own files.
Function RefuseTooLongForLauncher
  Push $0
  ${If} $Refusal == ""
    StrLen $0 "$Folder"
    ${If} $0 > ${LAUNCHER_LONGEST_DIRECTORY}
      StrCpy $Refusal "$Folder has $0 characters: ${DISPLAY_NAME} cannot start from a folder of more than ${LAUNCHER_LONGEST_DIRECTORY}.$\r$\n$\r$\nChoose a folder of at most ${LONGEST_INSTALL_DIRECTORY} characters."
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; A path of 260 characters or more cannot be removed by uninstall.exe's
; rmdir /s, which then leaves most of the installation behind.
Function RefuseTooLongForFiles
  Push $0
  ${If} $Refusal == ""
    StrLen $0 "$Folder"
    ${If} $0 > ${IMAGE_LONGEST_DIRECTORY}
      StrCpy $Refusal "$Folder has $0 characters: files of ${DISPLAY_NAME} would get paths longer than the 259 characters Windows allows, and could not be removed.$\r$\n$\r$\nChoose a folder of at most ${LONGEST_INSTALL_DIRECTORY} characters."
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; Moving the installation removes the old folder with everything in it, and
; the new folder may not take the old one with it: a folder inside the
; registered installation, or around it, is refused. The same folder is an
; upgrade. Names compare as Windows compares them: whole folders, any case.
Function RefuseAroundRegisteredInstallation
  Push $0
  Push $1
  Push $2
  Push $3
  ${If} $Refusal == ""
    Call RegisteredInstallLocation
    Pop $0
    ${If} $0 != ""
      System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
      ${If} $1 <> -1
      ${AndIf} $0 != "$Folder"
        StrLen $1 "$0"
        StrCpy $2 "$Folder" $1
        StrCpy $3 "$Folder" 1 $1
        ${If} $2 == "$0"
        ${AndIf} $3 == "\"
          StrCpy $Refusal "$Folder lies inside the installation of ${DISPLAY_NAME} in $0, which is removed when the installation moves.$\r$\n$\r$\nChoose a folder outside it, or $0 itself to install over it."
        ${EndIf}
        StrLen $1 "$Folder"
        StrCpy $2 "$0" $1
        StrCpy $3 "$0" 1 $1
        ${If} $2 == "$Folder"
        ${AndIf} $3 == "\"
          StrCpy $Refusal "$Folder holds the installation of ${DISPLAY_NAME} in $0.$\r$\n$\r$\nChoose a folder outside it, or $0 itself to install over it."
        ${EndIf}
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Pushes the folder of the registered installation in the spelling Windows
; uses, as the install directory is normalised (the previous installer
; registered folders as typed, trailing dots included), so that one folder
; never counts as two; "" when none is registered.
Function RegisteredInstallLocation
  Push $0
  Push $1
  Push $2
  ReadRegStr $0 HKCU "${REGISTRATION_KEY}" "InstallLocation"
  ${If} $0 != ""
    System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
    ${If} $2 <> 0
    ${AndIf} $2 < ${NSIS_MAX_STRLEN}
      StrCpy $0 "$1"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The nearest folder of the path that exists tells the drive; none at all
; means the drive (or share) is not there.
Function RefuseUnreachableFolder
  Push $0
  Push $1
  ${If} $Refusal == ""
    Call NearestExistingPath
    Pop $0
    System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
    IntOp $1 $1 & 0x10
    ${If} $0 == ""
      StrCpy $Refusal "The drive of $Folder cannot be found.$\r$\n$\r$\nChoose a folder on a drive of this PC, for example $LOCALAPPDATA\Programs."
    ${ElseIf} $1 = 0
      StrCpy $Refusal "$0 is a file, so the folder $Folder cannot be made.$\r$\n$\r$\nChoose another folder."
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The new files are laid out beside the old installation, which stays until
; they are complete: the drive needs room for all of them at once. Where
; Windows cannot tell the free space, the copy itself finds out.
Function RefuseFullDrive
  Push $0
  Push $1
  Push $2
  ${If} $Refusal == ""
    Call NearestExistingPath
    Pop $0
    ; A share's folder is only taken with a backslash at its end.
    StrCpy $1 "$0" 1 -1
    ${IfThen} $1 != "\" ${|} StrCpy $0 "$0\" ${|}
    System::Call 'kernel32::GetDiskFreeSpaceExW(w r0, *l .r1, p 0, p 0) i .r2'
    SectionGetSize 0 $0
    IntPtrOp $0 $0 * 1024
    ${If} $2 <> 0
    ${AndIf} $1 P< $0
      IntPtrOp $1 $1 / 1048576
      IntPtrOp $0 $0 + 1048575
      IntPtrOp $0 $0 / 1048576
      StrCpy $Refusal "The drive of $Folder has $1 MB free, and ${DISPLAY_NAME} needs $0 MB.$\r$\n$\r$\nChoose a folder on another drive, or free some space on this one."
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Pushes $Folder or the nearest folder above it that exists; "" when
; nothing of the path exists. A share's server alone is no folder.
Function NearestExistingPath
  Push $0
  Push $1
  StrCpy $0 "$Folder"
  ${Do}
    System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
    ${IfThen} $1 <> -1 ${|} ${ExitDo} ${|}
    ${GetParent} "$0" $0
    StrCpy $1 "$0" 2
    ${If} $1 == "\\"
      StrCpy $1 "$0" "" 2
      System::Call 'msvcrt::wcschr(w r1, i 92) p .r1'
      ${IfThen} $1 P= 0 ${|} StrCpy $0 "" ${|}
    ${EndIf}
  ${LoopUntil} $0 == ""
  Pop $1
  Exch $0
FunctionEnd
