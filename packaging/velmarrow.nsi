; The installer of Library by Velmarrow: one per-user installation, without
; elevation, that velmarrow.exe and uninstall.exe can rely on. Every decision
; and every step on the folders, the registration and the shortcut is the
; engine's (velmarrow_setup.dll, built from setup/); this script holds the
; pages, their texts and the payload, and calls the engine between them.
;
; Built by build-installer.sh, which passes
;   APP_IMAGE   the application image: runtime\ (with bin\javaw.exe), lib\,
;               resources\ and the native libraries at its top level
;   PROGRAMS    the folder that holds velmarrow.exe and uninstall.exe
;   ENGINE      the folder that holds velmarrow_setup.dll
;   FILE_LIST   the list of the files the installation brings
;   OUTFILE     the installer to write
;   IMAGE_LONGEST_PATH  the longest path below the install directory, in
;               UTF-16 characters
;   DISPLAY_NAME, VERSION, VI_VERSION (the version in four numbers),
;               PUBLISHER, ICON, and URL and LICENSE (optional): the release's
;               parameters
;   UPDATER     (optional) the velmarrow-update.exe of a build with update
;               parameters, installed beside the launcher
;   PANEL       the finish page's picture, drawn from ICON
;
; The installation is removed by its own uninstall.exe, never by an
; uninstaller that NSIS generates.

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
ManifestDPIAware true
ManifestDPIAwareness "PerMonitorV2,System"
XPStyle on
SetCompressor /SOLID lzma
; The installed files get the time of installation, and the installer does not
; change with the time stamps of the files it was built from.
SetDateSave off
; A file that cannot be written stops the run, which then leaves the
; installation as it was, instead of being skipped, silently with /S.
AllowSkipFiles off

!ifndef APP_IMAGE | PROGRAMS | ENGINE | FILE_LIST | OUTFILE | IMAGE_LONGEST_PATH
  !error "define APP_IMAGE, PROGRAMS, ENGINE, FILE_LIST, OUTFILE and IMAGE_LONGEST_PATH (build-installer.sh does)"
!endif
!ifndef DISPLAY_NAME | VERSION | VI_VERSION | PUBLISHER | ICON | PANEL
  !error "define DISPLAY_NAME, VERSION, VI_VERSION, PUBLISHER, ICON and PANEL (build-installer.sh does)"
!endif
; Only a release that has a web address gives one.
!ifndef URL
  !define URL ""
!endif

; The folder when neither /D= nor a registered installation names one.
!define DEFAULT_FOLDER "$LOCALAPPDATA\Programs\Velmarrow"

!addplugindir /amd64-unicode "${ENGINE}"
!include MUI2.nsh

Name "${DISPLAY_NAME}"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_FOLDER}"
BrandingText "${DISPLAY_NAME} ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${DISPLAY_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${DISPLAY_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PANEL}"
!define MUI_CUSTOMFUNCTION_ABORT NoteCancel
!ifdef LICENSE
  !insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!endif
; Install stays enabled for every folder, so that the user learns on leaving
; the page which rule a folder breaks.
!define MUI_DIRECTORYPAGE_VERIFYONLEAVE
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start ${DISPLAY_NAME}"
!define MUI_FINISHPAGE_RUN_FUNCTION StartApplication
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_LANGUAGE "English"

; Where the engine writes its log.
Var Log
; What the engine decided before the new files were laid out, for its later calls.
Var Plan
; What the new files take, in KiB.
Var SizeKiB

; What every call of the engine is told of the payload.
!define PAYLOAD '"${VERSION}" "${PUBLISHER}" "${URL}" ${IMAGE_LONGEST_PATH} $SizeKiB'

; Ends Setup when the engine's call did (it has set the exit code).
!macro QuitWhenTheEngineSays
  Pop $0
  ${If} $0 == "quit"
    Quit
  ${EndIf}
!macroend

Function .onInit
  SectionGetSize 0 $SizeKiB
  velmarrow_setup::begin ${PAYLOAD} "${DEFAULT_FOLDER}"
  !insertmacro QuitWhenTheEngineSays
  Pop $Log
FunctionEnd

Function LeaveFolderPage
  velmarrow_setup::leave_folder_page "$Log" ${PAYLOAD}
  Pop $0
  ${If} $0 == "stay"
    Abort
  ${EndIf}
FunctionEnd

Section
  velmarrow_setup::prepare "$Log" ${PAYLOAD}
  !insertmacro QuitWhenTheEngineSays
  Pop $Plan
  ; The status and the details speak of the engine's steps, which it shows
  ; itself: NSIS's own lines would name every file and the folders of the swap.
  SetDetailsPrint none
  ; The new files beside the installation, velmarrow.exe last: a folder that
  ; holds it is complete.
  SetOutPath "$INSTDIR.new"
  File /r "${APP_IMAGE}/*"
  File "${PROGRAMS}/uninstall.exe"
!ifdef UPDATER
  File "/oname=velmarrow-update.exe" "${UPDATER}"
!endif
  File "/oname=velmarrow-files.txt" "${FILE_LIST}"
  File "/oname=velmarrow.ico" "${ICON}"
  CreateDirectory "$INSTDIR.new\lib"
  CreateDirectory "$INSTDIR.new\resources"
  velmarrow_setup::carry "$Log" "$Plan" ${PAYLOAD}
  !insertmacro QuitWhenTheEngineSays
  File "${PROGRAMS}/velmarrow.exe"
  velmarrow_setup::commit "$Log" "$Plan" ${PAYLOAD}
  !insertmacro QuitWhenTheEngineSays
SectionEnd

; NSIS stopped on a file it could not write: the engine clears this run's new
; files and says whether the drive was full.
Function .onInstFailed
  velmarrow_setup::abandon "$Log"
  Pop $0
FunctionEnd

Function NoteCancel
  velmarrow_setup::note_cancel "$Log"
FunctionEnd

; The finish page's box, ticked: the application starts as the user who ran
; Setup. A silent Setup has no finish page, and never starts it.
Function StartApplication
  Exec '"$INSTDIR\velmarrow.exe"'
FunctionEnd
