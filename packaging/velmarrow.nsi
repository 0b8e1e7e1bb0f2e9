; The installer of Library by Velmarrow: one per-user installation, without
; elevation, that velmarrow.exe and uninstall.exe can rely on.
;
; Built by build-installer.sh, which passes
;   APP_IMAGE  the application image: runtime\ (with bin\javaw.exe), lib\,
;              resources\ and the native libraries at its top level
;   PROGRAMS   the folder that holds velmarrow.exe and uninstall.exe
;   FILE_LIST  the list of the files the installation brings, installed as
;              velmarrow-files.txt
;   OUTFILE    the installer to write
;   IMAGE_LONGEST_PATH  the longest path below the install directory, in
;              characters (install_directory.nsh)
;   VERSION    the release's version, one to four numbers below 65536
;   VI_VERSION the same padded to the four numbers of the version block
;   PUBLISHER  the publisher
;   URL        the vendor's web address; defined only when the release has one
;   ICON       the .ico of the installer, installed as velmarrow.ico
;   LICENSE    a text file to show as the licence; defined only when given
;   DISPLAY_NAME  the name Windows shows, from common/install_layout.h
;
; The installation is removed by its own uninstall.exe, never by an
; uninstaller that NSIS generates.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
SetCompressor /SOLID lzma
; The installed files get the time of installation, and the installer does not
; change with the time stamps of the files it was built from.
SetDateSave off
; A file that cannot be written fails the installation (which then puts back
; what it replaced) instead of being skipped, silently with /S.
AllowSkipFiles off

!ifndef APP_IMAGE | PROGRAMS | FILE_LIST | OUTFILE | VERSION | VI_VERSION | PUBLISHER | ICON | DISPLAY_NAME
  !error "define APP_IMAGE, PROGRAMS, FILE_LIST, OUTFILE, VERSION, VI_VERSION, PUBLISHER, ICON and DISPLAY_NAME (build-installer.sh does)"
!endif

!include LogicLib.nsh
!include FileFunc.nsh

!define FOLDER_NAME "Velmarrow"
!define LAUNCHER "velmarrow.exe"
!define RUNTIME "javaw.exe"
!define UNINSTALLER "uninstall.exe"
!define START_LOG "velmarrow-start.log"
!define FILE_LIST_NAME "velmarrow-files.txt"
; Beside the target, on its volume, so that the swap is two renames. The
; path rules leave room for these four characters.
!define STAGING_SUFFIX ".new"
!define SET_ASIDE_SUFFIX ".old"
; The previous installer set an installation aside as <target>.old-N, the
; first free N, and such folders exist in the field.
!define LEGACY_SET_ASIDE_LIMIT 64
; A user's file where the new version ships one of the same name gets this
; appended, which also keeps an archive of the user's out of the class path
; lib\*, which takes only names ending in .jar.
!define YOURS_SUFFIX ".yours"
!define REGISTRATION_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${DISPLAY_NAME}"
; Under %APPDATA%, where uninstall.exe deletes the shortcut from.
!define START_MENU_PROGRAMS "Microsoft\Windows\Start Menu\Programs"
; A deferred removal starts about 3 s after uninstall.exe has exited; this
; leaves it ample time to finish.
!define REMOVAL_WAIT_STEPS 50
!define REMOVAL_WAIT_STEP_MS 200
; How long a running uninstall.exe of the installation is awaited before the
; installer says that the installation is in use.
!define UNINSTALLER_WAIT_STEPS 60
!define UNINSTALLER_WAIT_STEP_MS 250
; Held by the one installer at work for this user; another waits this long
; for it before it says so.
!define SETUP_MUTEX "Local\Library by Velmarrow Setup"
!define OTHER_SETUP_WAIT_MS 120000
; MessageBoxW buttons that NSIS's MessageBox does not offer.
!define MB_CANCELTRYCONTINUE 0x6
!define IDTRYAGAIN 10
!define IDCONTINUE 11

!include "${__FILEDIR__}/install_directory.nsh"
!include "${__FILEDIR__}/shortcut_identity.nsh"

Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${FOLDER_NAME}"
InstallDirRegKey HKCU "${REGISTRATION_KEY}" "InstallLocation"
BrandingText "${DISPLAY_NAME} ${VERSION}"

Icon "${ICON}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${DISPLAY_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${DISPLAY_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

; Install stays enabled for every folder, so that the user learns on leaving
; the page which rule a folder breaks (install_directory.nsh).
PageEx directory
  DirVerify leave
  PageCallbacks "" "" LeaveDirectoryPage
PageExEnd
Page instfiles

; The installation being replaced, moved aside until the new one is in place.
Var SetAside
; The folder this run lays the new files out in, once it has begun to: a run
; that gives up before (another Setup at work, a folder refused) leaves
; every <target>.new alone.
Var Staging
; The installation registered in another folder, removed once the new one is
; in place: one installation per user. Empty when there is none.
Var Elsewhere
; The list of the files the installation being replaced brought, read into
; memory; 0 when it has none (an installation by the previous installer).
Var ShippedList

Section
  Call WaitForOtherSetup
  Call CheckInstallDirectory
  Call FinishInterruptedRun
  Call NoteInstallationRegisteredElsewhere
  Call WaitForRunningUninstaller
  Call WaitForPendingRemoval
  Call RefuseForeignFolder
  Call AskToEndApplication

  ; Everything but velmarrow.exe, whose presence marks a complete folder.
  StrCpy $Staging "$INSTDIR${STAGING_SUFFIX}"
  SetOutPath "$Staging"
  File /r "${APP_IMAGE}/*"
  File "${PROGRAMS}/${UNINSTALLER}"
  File "/oname=${FILE_LIST_NAME}" "${FILE_LIST}"
  File "/oname=velmarrow.ico" "${ICON}"
  CreateDirectory "$Staging\lib"
  CreateDirectory "$Staging\resources"
  ; Asked again: the application may have been started while the files
  ; were copied, and it must not write while the user's files are carried.
  Call AskToEndApplication
  Call CarryUsersFiles
  File "${PROGRAMS}/${LAUNCHER}"

  Call SwapInStaging
  Call WriteShortcut
  Call WriteRegistration
  Call RemoveInstallationRegisteredElsewhere
  Call DeleteSetAside
SectionEnd

; The directory page shows where /D= will install; a silent run gives up on
; a folder it cannot use before anything is changed.
Function .onInit
  Call TakeInstallDirectoryArgument
  Call RefuseInstallDirectoryWhenSilent
FunctionEnd

; A run that fails or gives up leaves the installation as it was: the
; staging folder goes, and an installation set aside comes back. The folder
; being copied into is the current directory, which cannot be removed.
Function .onInstFailed
  SetOutPath "$TEMP"
  ${If} $SetAside != ""
    Rename "$SetAside" "$INSTDIR"
  ${EndIf}
  ${If} $Staging != ""
    RMDir /r "$Staging"
  ${EndIf}
FunctionEnd

; Two installers at once would clear and fill the same <target>.new: the
; second waits for the first. The mutex stays held until this installer's
; worker thread ends, which releases it even when the installer is killed
; (the next one then finds it abandoned, and takes it). When the first does
; not finish in time, the user may retry; silent, the installer gives up,
; nothing changed.
Function WaitForOtherSetup
  Push $0
  Push $1
  Push $2
  StrCpy $1 "${SETUP_MUTEX}"
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w r1) p .r0'
  ${If} $0 P<> 0
    ${Do}
      ; WAIT_OBJECT_0 or WAIT_ABANDONED: this installer holds it now.
      System::Call 'kernel32::WaitForSingleObject(p r0, i ${OTHER_SETUP_WAIT_MS}) i .r2'
      ${If} $2 = 0
      ${OrIf} $2 = 0x80
        ${ExitDo}
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Another Setup of ${DISPLAY_NAME} is at work. Let it finish and click Retry." /SD IDCANCEL IDRETRY`
        System::Call 'kernel32::CloseHandle(p r0)'
        Abort "Another Setup of ${DISPLAY_NAME} is at work."
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; A run killed half way leaves its folders beside the target. They are known
; by name and state, and the interrupted run is finished or undone before
; anything else, so that the target holds the old installation or the new
; one, whole. Gives up (Abort) only when a program holds one of them; nothing
; of the installation has changed then.
Function FinishInterruptedRun
  Call FinishSetAside
  Call FinishLegacySetAside
  Call DiscardStaging
FunctionEnd

; <target>.old is an installation that a run moved aside. Beside a whole
; installation, the swap was done and it goes. Without one, the run was
; killed between its two renames, and it comes back, unless the target holds
; files of someone's (RefuseForeignFolder then refuses it). Not whole
; itself, it is a deletion cut short and goes.
Function FinishSetAside
  Push $0
  Push $1
  StrCpy $0 "$INSTDIR${SET_ASIDE_SUFFIX}"
  System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
  ${If} $1 <> -1
    Push "$INSTDIR"
    Call IsWholeInstallation
    Pop $1
    ${If} $1 = 0
      Push $0
      Call IsWholeInstallation
      Pop $1
    ${Else}
      StrCpy $1 0
    ${EndIf}
    ${If} $1 = 0
      Push $0
      Call DeleteReplacedInstallation
    ${Else}
      Call IsInstallDirectoryEmpty
      Pop $1
      ${If} $1 = 1
        Push $0
        Call PutBackInstallation
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The previous installer's <target>.old-N folders. When the target is no
; whole installation, its copy into the target was cut short: the newest
; whole one (the highest N) is the installation it replaced and comes back,
; the cut-short copy going. Every other one remains of a replaced
; installation and goes.
Function FinishLegacySetAside
  Push $0
  Push $1
  Push $2
  Push "$INSTDIR"
  Call IsWholeInstallation
  Pop $1
  ${If} $1 = 0
    StrCpy $2 0
    ${For} $0 1 ${LEGACY_SET_ASIDE_LIMIT}
      Push "$INSTDIR.old-$0"
      Call IsWholeInstallation
      Pop $1
      ${IfThen} $1 = 1 ${|} StrCpy $2 $0 ${|}
    ${Next}
    ${If} $2 > 0
      Push "$INSTDIR.old-$2"
      Call PutBackInstallation
    ${EndIf}
  ${EndIf}
  ${For} $0 1 ${LEGACY_SET_ASIDE_LIMIT}
    StrCpy $2 "$INSTDIR.old-$0"
    System::Call 'kernel32::GetFileAttributesW(w r2) i .r1'
    ${If} $1 <> -1
      Push $2
      Call DeleteReplacedInstallation
    ${EndIf}
  ${Next}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Takes a whole installation that was set aside and renames it back to the
; target, after what is in the target's way: nothing, leftovers, or the
; previous installer's cut-short copy. When the rename fails, a program holds
; one of the folders; the installer gives up with both left as they are.
Function PutBackInstallation
  Exch $0
  DetailPrint "Putting back the installation in $0"
  RMDir /r "$INSTDIR"
  ClearErrors
  Rename "$0" "$INSTDIR"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not put the installation of ${DISPLAY_NAME} in $0 back in its place: a program is using it. Close that program and run Setup again." /SD IDOK
    Abort "Setup could not put the installation in $0 back in its place."
  ${EndIf}
  Pop $0
FunctionEnd

; <target>.new holds the files of a run that did not finish; each run stages
; afresh. Should a program hold one of them, nothing has changed yet and the
; installer gives up.
Function DiscardStaging
  Push $0
  Push $1
  StrCpy $0 "$INSTDIR${STAGING_SUFFIX}"
  RMDir /r "$0"
  System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
  ${If} $1 <> -1
    MessageBox MB_OK|MB_ICONSTOP "Setup cannot clear $0, which a program is using. Close that program and run Setup again." /SD IDOK
    Abort "Setup cannot clear $0, which a program is using."
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Takes a folder; pushes 1 when it holds velmarrow.exe, else 0. An
; installation gets it last and loses it first, so it marks a whole one.
Function IsWholeInstallation
  Exch $0
  Push $1
  StrCpy $0 "$0\${LAUNCHER}"
  System::Call 'kernel32::GetFileAttributesW(w r0) i .r1'
  ${If} $1 = -1
    StrCpy $0 0
  ${Else}
    StrCpy $0 1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; Takes the folder of a replaced installation and deletes it, velmarrow.exe
; first, so that a deletion cut short never leaves a folder that looks whole.
; What a program holds stays, and goes with the next run.
Function DeleteReplacedInstallation
  Exch $0
  Delete "$0\${LAUNCHER}"
  RMDir /r "$0"
  Pop $0
FunctionEnd

Function DeleteSetAside
  ${If} $SetAside != ""
    Push $SetAside
    Call DeleteReplacedInstallation
    StrCpy $SetAside ""
  ${EndIf}
FunctionEnd

; One installation per user: one registered in another folder is removed,
; but only once the new one is in place.
Function NoteInstallationRegisteredElsewhere
  Push $0
  StrCpy $Elsewhere ""
  Call RegisteredInstallLocation
  Pop $0
  ${If} $0 != ""
  ${AndIf} $0 != "$INSTDIR"
    StrCpy $Elsewhere $0
  ${EndIf}
  Pop $0
FunctionEnd

; The old installation's own uninstall.exe removes it, and with it the
; shortcut and the registration, which are written again at once for the
; new one; then its folder is awaited. Killed meanwhile, the new
; installation is whole and the next run into its folder registers it.
Function RemoveInstallationRegisteredElsewhere
  ${If} $Elsewhere != ""
  ${AndIf} ${FileExists} "$Elsewhere\${UNINSTALLER}"
    DetailPrint "Removing the installation in $Elsewhere"
    ExecWait '"$Elsewhere\${UNINSTALLER}" /S'
    Call WriteShortcut
    Call WriteRegistration
    Push $Elsewhere
    Call WaitUntilGone
  ${EndIf}
FunctionEnd

; A running uninstall.exe of the installation has it removed a few seconds
; after it exits: it is awaited, bounded, and then that removal
; (WaitForPendingRemoval). Renaming its folder away instead would let the
; removal delete the new installation. When it does not end, the user may
; close it and retry; silent, the installer gives up, nothing changed.
Function WaitForRunningUninstaller
  Push $0
  Push $1
  ${Do}
    StrCpy $1 0
    ${Do}
      Push "$INSTDIR"
      Push "${UNINSTALLER}"
      Push 0
      Call SweepProcesses
      Pop $0
      ${If} $0 = 0
      ${OrIf} $1 >= ${UNINSTALLER_WAIT_STEPS}
        ${ExitDo}
      ${EndIf}
      ${IfThen} $1 = 0 ${|} DetailPrint "Waiting for the uninstaller in $INSTDIR" ${|}
      Sleep ${UNINSTALLER_WAIT_STEP_MS}
      IntOp $1 $1 + 1
    ${Loop}
    ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
    ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${DISPLAY_NAME} in $INSTDIR is being uninstalled. Close the uninstaller's window and click Retry." /SD IDCANCEL IDRETRY`
      Abort "${DISPLAY_NAME} in $INSTDIR is being uninstalled."
    ${EndIf}
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd

; uninstall.exe deletes the registration at once and its folder a few seconds
; after it has exited. A folder still there without its registration may be
; such a removal under way: new files moved into it now would go with it.
Function WaitForPendingRemoval
  Push $0
  Call RegisteredInstallLocation
  Pop $0
  ${If} $0 != "$INSTDIR"
    Call IsInstallDirectoryEmpty
    Pop $0
    ${If} $0 == 0
      DetailPrint "Waiting for the removal of $INSTDIR"
      Push "$INSTDIR"
      Call WaitUntilGone
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; Only an installation is ever replaced: a folder of that name holding other
; files is left as it is.
Function RefuseForeignFolder
  Push $0
  Call IsInstallDirectoryEmpty
  Pop $0
  ${If} $0 == 0
  ${AndIfNot} ${FileExists} "$INSTDIR\${LAUNCHER}"
    MessageBox MB_OK|MB_ICONSTOP "$INSTDIR holds files that are not an installation of ${DISPLAY_NAME}. Choose another folder." /SD IDOK
    Abort "$INSTDIR holds files that are not an installation of ${DISPLAY_NAME}."
  ${EndIf}
  Pop $0
FunctionEnd

; Ending the application loses the user's unsaved work, so an interactive run
; asks first: the user may close it and try again, let Setup end it, or
; cancel, which leaves everything as it was (exit code 1). A silent run ends
; it, as uninstall.exe does. Both the installation being replaced and one
; registered elsewhere count: the latter's uninstaller would end it.
Function AskToEndApplication
  Push $0
  Push $1
  Push $2
  ${Do}
    Push 0
    Call SweepApplication
    Pop $0
    ${IfThen} $0 = 0 ${|} ${ExitDo} ${|}
    StrCpy $0 ${IDCONTINUE}
    ${IfNot} ${Silent}
      StrCpy $1 "${DISPLAY_NAME} is running. Setup has to end it to go on, and any work not saved in it will be lost.$\r$\n$\r$\nTo keep your work, save it, close ${DISPLAY_NAME} and click Try Again. Click Continue to end it now, or Cancel to stop Setup without changing anything."
      StrCpy $2 "${DISPLAY_NAME} Setup"
      ; MB_CANCELTRYCONTINUE | MB_ICONEXCLAMATION | MB_DEFBUTTON2: keeping
      ; the work is the default.
      System::Call 'user32::MessageBoxW(p $HWNDPARENT, w r1, w r2, i 0x136) i .r0'
    ${EndIf}
    ${If} $0 = ${IDCONTINUE}
      Push 1
      Call SweepApplication
      Pop $0
      ${ExitDo}
    ${ElseIf} $0 <> ${IDTRYAGAIN}
      Call CancelSetup
    ${EndIf}
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The user cancelled: the installation stays as it is, this run's staging
; folder goes, and Setup ends with exit code 1.
Function CancelSetup
  SetOutPath "$TEMP"
  ${If} $Staging != ""
    RMDir /r "$Staging"
  ${EndIf}
  SetErrorLevel 1
  Quit
FunctionEnd

; Takes 1 to end the application, 0 to count it; pushes how many of its
; processes run from the target or the installation registered elsewhere.
Function SweepApplication
  Exch $0
  Push $1
  Push $2
  Push "$INSTDIR"
  Push "application"
  Push $0
  Call SweepProcesses
  Pop $1
  ${If} $Elsewhere != ""
    Push "$Elsewhere"
    Push "application"
    Push $0
    Call SweepProcesses
    Pop $2
    IntOp $1 $1 + $2
  ${EndIf}
  StrCpy $0 $1
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Takes a folder, a program file name ("application" for the launcher and
; the Java runtime) and 1 to end those processes or 0 to count them; pushes
; how many processes of that name run from inside the folder.
Function SweepProcesses
  Exch $R2
  Exch
  Exch $R1
  Exch 2
  Exch $R0
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $5 0
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 P<> -1
    ; PROCESSENTRY32W: the process id at offset 8, the file name at 44.
    System::Call '*(i 568, i, i, i, p, i, i, i, i, i, &w260, i) p .r1'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${DoWhile} $2 <> 0
      System::Call '*$1(i, i, i .r2, i, p, i, i, i, i, i, &w260 .r3)'
      StrCpy $4 0
      ${If} $3 == $R1
        StrCpy $4 1
      ${ElseIf} $R1 == "application"
        ${If} $3 == "${LAUNCHER}"
        ${OrIf} $3 == "${RUNTIME}"
          StrCpy $4 1
        ${EndIf}
      ${EndIf}
      ${If} $4 = 1
        Push $2
        Call SweepProcessInFolder
        Pop $4
        IntOp $5 $5 + $4
      ${EndIf}
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  StrCpy $R2 $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R0
  Exch
  Pop $R1
  Exch $R2
FunctionEnd

; For SweepProcesses alone, whose folder is $R0 and whose choice to end is
; $R2. Takes a process id; pushes 1 when its program file lies inside the
; folder (the folder's path and then a backslash, as uninstall.exe has it),
; else 0; ends such a process when asked and waits up to 5 s for it.
Function SweepProcessInFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  ; PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE
  System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r0) p .r1'
  StrCpy $0 0
  ${If} $1 P<> 0
    System::Call 'kernel32::QueryFullProcessImageNameW(p r1, i 0, w .r2, *i ${NSIS_MAX_STRLEN}) i .r3'
    StrLen $4 "$R0"
    StrCpy $0 "$2" $4
    StrCpy $4 "$2" 1 $4
    ${If} $3 <> 0
    ${AndIf} $0 == "$R0"
    ${AndIf} $4 == "\"
      StrCpy $0 1
      ${If} $R2 = 1
        DetailPrint "Ending $2"
        System::Call 'kernel32::TerminateProcess(p r1, i 0)'
        System::Call 'kernel32::WaitForSingleObject(p r1, i 5000)'
      ${EndIf}
    ${Else}
      StrCpy $0 0
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Every file of the installation being replaced that it did not bring is the
; user's, or the application's, and goes to the same place in the new one;
; where the new version brings a file or folder of that name, beside it with
; .yours appended. Files the old version brought and the new one does not
; are left behind with the old folder. A file that cannot be copied fails
; the run, which leaves the installation as it was.
Function CarryUsersFiles
  Push $0
  Push "$INSTDIR"
  Call IsWholeInstallation
  Pop $0
  ${If} $0 = 1
    Push "$INSTDIR\${FILE_LIST_NAME}"
    Call ReadFileList
    Pop $ShippedList
    Push ""
    Call CarryFolder
    ${IfThen} $ShippedList P<> 0 ${|} System::Free $ShippedList ${|}
    StrCpy $ShippedList 0
  ${EndIf}
  Pop $0
FunctionEnd

; Takes a folder's path relative to the installation, empty or ending in a
; backslash, and carries the user's files below it.
Function CarryFolder
  Exch $R0
  Push $0
  Push $1
  Push $2
  FindFirst $0 $1 "$INSTDIR\$R0*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      StrCpy $2 "$INSTDIR\$R0$1"
      System::Call 'kernel32::GetFileAttributesW(w r2) i .r2'
      IntOp $2 $2 & 0x10
      ${If} $2 <> 0
        Push "$R0$1\"
        Call CarryFolder
      ${Else}
        Push "$R0$1"
        Call CarryFileIfUsers
      ${EndIf}
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  Pop $2
  Pop $1
  Pop $0
  Pop $R0
FunctionEnd

; Takes a file's path relative to the installation and copies it into the
; staging folder unless the installation being replaced brought it. Gives
; up (Abort) when it cannot be copied.
Function CarryFileIfUsers
  Exch $R1
  Push $0
  Push $1
  Push $2
  Push $3
  Push $R1
  Call WasShipped
  Pop $0
  ${If} $0 = 0
    StrCpy $0 "$INSTDIR\$R1"
    StrCpy $1 "$INSTDIR${STAGING_SUFFIX}\$R1"
    ${GetParent} "$1" $2
    CreateDirectory "$2"
    StrCpy $3 0
    ${Do}
      System::Call 'kernel32::GetFileAttributesW(w r1) i .r2'
      ${If} $2 = -1
      ${OrIf} $3 >= 8
        ${ExitDo}
      ${EndIf}
      StrCpy $1 "$1${YOURS_SUFFIX}"
      IntOp $3 $3 + 1
    ${Loop}
    DetailPrint "Keeping $R1"
    System::Call 'kernel32::CopyFileW(w r0, w r1, i 1) i .r2'
    ${If} $2 = 0
      MessageBox MB_OK|MB_ICONSTOP "Setup could not keep $0 in the new installation. Nothing has been changed." /SD IDOK
      Abort "Setup could not keep $0 in the new installation."
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R1
FunctionEnd

; Takes a file's path relative to the installation; pushes 1 when the
; installation being replaced brought it, else 0. Without its list (the
; previous installer wrote none), it is taken to have brought the two
; programs, the native libraries at its top, all of runtime\ and lib\ (an
; archive left in lib\ would join the class path lib\*) and every file the
; new version brings; so only a file it no longer has in resources\ or at
; the top may be carried as the user's.
Function WasShipped
  Exch $0
  Push $1
  Push $2
  ${If} $ShippedList P<> 0
    ; Names as the installer wrote them, letter case included: a
    ; case-insensitive search is a hundred times slower here, and a name
    ; whose case someone changed is only kept when it need not be.
    StrCpy $1 "$\r$\n$0$\r$\n"
    System::Call 'msvcrt::wcsstr(p $ShippedList, w r1) p .r2'
    ${If} $2 P<> 0
      StrCpy $0 1
    ${Else}
      StrCpy $0 0
    ${EndIf}
  ${Else}
    StrCpy $1 "$0" 8
    StrCpy $2 "$0" 4
    ${If} $1 == "runtime\"
    ${OrIf} $2 == "lib\"
    ${OrIf} $0 == "${LAUNCHER}"
    ${OrIf} $0 == "${UNINSTALLER}"
      StrCpy $0 1
    ${Else}
      StrCpy $1 "$INSTDIR${STAGING_SUFFIX}\$0"
      System::Call 'kernel32::GetFileAttributesW(w r1) i .r1'
      System::Call 'shlwapi::StrChrW(w r0, i 92) p .r2'
      ${GetFileExt} "$0" $0
      ${If} $1 <> -1
        StrCpy $0 1
      ${ElseIf} $2 P= 0
      ${AndIf} $0 == "dll"
        StrCpy $0 1
      ${Else}
        StrCpy $0 0
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Takes the path of an installation's file list; pushes a zero-terminated
; copy of it in memory (System::Free frees it), or 0 when it cannot be read.
Function ReadFileList
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $3 0
  ; GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 P<> -1
    System::Call 'kernel32::GetFileSize(p r1, p 0) i .r2'
    ${If} $2 > 0
    ${AndIf} $2 < 67108864
      ; Zero-filled, so the copy ends in a terminator.
      IntOp $4 $2 + 4
      System::Alloc $4
      Pop $3
      System::Call 'kernel32::ReadFile(p r1, p r3, i r2, *i .r4, p 0) i .r0'
      ${If} $0 = 0
      ${OrIf} $4 <> $2
        System::Free $3
        StrCpy $3 0
      ${EndIf}
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The new installation takes the target's place in two renames. An existing
; installation goes aside whole, which fails while a program holds anything
; in it: nothing has changed then, and the user may close that program and
; retry; silent, the installer gives up. Should the second rename fail, the
; old installation comes back. Killed between the two, the next run puts it
; back (FinishSetAside).
Function SwapInStaging
  Push $0
  ; The installer's current directory must lie in neither folder.
  SetOutPath "$TEMP"
  Push "$INSTDIR"
  Call IsWholeInstallation
  Pop $0
  ${If} $0 = 1
    StrCpy $SetAside "$INSTDIR${SET_ASIDE_SUFFIX}"
    ${Do}
      Call AskToEndApplication
      Push "$INSTDIR"
      Push "$SetAside"
      Call TryToRename
      Pop $0
      ${IfThen} $0 == 1 ${|} ${ExitDo} ${|}
      ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${DISPLAY_NAME} in $INSTDIR is in use by another program. Close it and click Retry." /SD IDCANCEL IDRETRY`
        StrCpy $SetAside ""
        Abort "${DISPLAY_NAME} in $INSTDIR is in use by another program."
      ${EndIf}
    ${Loop}
  ${Else}
    ; Empty, or leftovers of a removal alone (RefuseForeignFolder).
    RMDir /r "$INSTDIR"
  ${EndIf}
  Push "$INSTDIR${STAGING_SUFFIX}"
  Push "$INSTDIR"
  Call TryToRename
  Pop $0
  ${If} $0 = 0
    ${If} $SetAside != ""
      Rename "$SetAside" "$INSTDIR"
      StrCpy $SetAside ""
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "Setup could not move the new files into $INSTDIR. Nothing has been changed." /SD IDOK
    Abort "Setup could not move the new files into $INSTDIR."
  ${EndIf}
  Pop $0
FunctionEnd

; Takes a folder and then its new path; pushes 1 when the rename succeeded
; within 5 s, else 0: a process just ended, or a scanner reading the new
; files, may hold a file a moment longer.
Function TryToRename
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $3
  StrCpy $2 0
  StrCpy $3 0
  ${Do}
    ClearErrors
    Rename "$0" "$1"
    ${IfNot} ${Errors}
      StrCpy $2 1
      ${ExitDo}
    ${EndIf}
    IntOp $3 $3 + 1
    ${IfThen} $3 >= 20 ${|} ${ExitDo} ${|}
    Sleep 250
  ${Loop}
  StrCpy $1 $2
  Pop $3
  Pop $2
  Pop $0
  Exch $1
FunctionEnd

; The shortcut's working directory is the install directory, the
; application's when it is started from the Start Menu. It carries the
; application's taskbar identity; a shortcut that cannot be written, or
; written only without the identity, is noted in the details and does not
; fail the installation.
Function WriteShortcut
  Push $0
  ReadEnvStr $0 APPDATA
  ${IfThen} $0 == "" ${|} StrCpy $0 "$APPDATA" ${|}
  CreateDirectory "$0\${START_MENU_PROGRAMS}"
  Push "$0\${START_MENU_PROGRAMS}\${DISPLAY_NAME}.lnk"
  Call CreateShortcutWithIdentity
  Pop $0
FunctionEnd

; What Windows Settings shows and how it removes the installation.
Function WriteRegistration
  Push $0
  DeleteRegKey HKCU "${REGISTRATION_KEY}"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER}"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${REGISTRATION_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${REGISTRATION_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${REGISTRATION_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${REGISTRATION_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKCU "${REGISTRATION_KEY}" "EstimatedSize" $0
  Pop $0
FunctionEnd

; Pushes 1 when $INSTDIR does not exist or holds nothing of anyone's, else
; 0. What a removal cut short leaves counts as nothing: empty folders, and
; at the top the start log and the file list.
Function IsInstallDirectoryEmpty
  Push $0
  Push "$INSTDIR"
  Push 1
  Call HoldsFilesBeyondLeftovers
  Pop $0
  IntOp $0 1 - $0
  Exch $0
FunctionEnd

; Takes a folder and 1 when it is the install directory itself, else 0;
; pushes 1 when a file lies anywhere below it, other than the start log and
; the file list at the install directory's top, else 0.
Function HoldsFilesBeyondLeftovers
  Exch $R1
  Exch
  Exch $R0
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $2 0
  FindFirst $0 $1 "$R0\*"
  ${DoWhile} $1 != ""
    ${If} $1 != "."
    ${AndIf} $1 != ".."
      StrCpy $3 "$R0\$1"
      System::Call 'kernel32::GetFileAttributesW(w r3) i .r3'
      IntOp $3 $3 & 0x10
      ${If} $3 <> 0
        Push "$R0\$1"
        Push 0
        Call HoldsFilesBeyondLeftovers
        Pop $2
      ${ElseIf} $R1 = 1
      ${AndIf} $1 == "${START_LOG}"
        StrCpy $2 0
      ${ElseIf} $R1 = 1
      ${AndIf} $1 == "${FILE_LIST_NAME}"
        StrCpy $2 0
      ${Else}
        StrCpy $2 1
      ${EndIf}
      ${IfThen} $2 = 1 ${|} ${ExitDo} ${|}
    ${EndIf}
    FindNext $0 $1
  ${Loop}
  FindClose $0
  StrCpy $R1 $2
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R0
  Exch $R1
FunctionEnd

; Takes a folder from the stack and waits, bounded, until it is gone. It
; looks by the folder's attributes: Wine's rmdir cannot remove a folder while
; a search in it (FileExists) holds it open.
Function WaitUntilGone
  Exch $0
  Push $1
  Push $2
  StrCpy $1 0
  ${Do}
    System::Call 'kernel32::GetFileAttributesW(w r0) i .r2'
    ${If} $2 = -1
    ${OrIf} $1 >= ${REMOVAL_WAIT_STEPS}
      ${ExitDo}
    ${EndIf}
    Sleep ${REMOVAL_WAIT_STEP_MS}
    IntOp $1 $1 + 1
  ${Loop}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
