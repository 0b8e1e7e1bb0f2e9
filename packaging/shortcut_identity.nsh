; The Start Menu shortcut with the application's identity on the taskbar
; (System.AppUserModel.ID). velmarrow.exe starts the Java runtime with the
; same identity, so the taskbar groups the application's windows under this
; shortcut, and a pin starts velmarrow.exe rather than the Java runtime.
;
; APP_USER_MODEL_ID comes from build-installer.sh, which reads it from
; common/install_layout.h: the launcher and the shortcut cannot disagree.

!ifndef APP_USER_MODEL_ID
  !error "define APP_USER_MODEL_ID (build-installer.sh reads it from common/install_layout.h)"
!endif

!include LogicLib.nsh
!include Win\COM.nsh
!include Win\Propkey.nsh

; Room for the longest identity Windows takes, 128 characters, and a terminator.
!define APP_USER_MODEL_ID_CAPACITY 129

; Writes the shortcut whose path is on top of the stack (popped): the
; launcher, the install directory as working directory and the identity, all
; set before its one save. When no shortcut can be written it sets the error
; flag, as CreateShortcut does, and says so in the details; the installation
; goes on. Killed before the save it leaves the shortcut as it was; the save
; itself is the shell's, as with CreateShortcut.
Function CreateShortcutWithIdentity
  Exch $0
  Push $1
  Push $2
  Push $3
  ; $3: the HRESULT of each step in turn; below 0 stops the rest.
  !insertmacro ComHlpr_CreateInProcInstance ${CLSID_ShellLink} ${IID_IShellLink} r1 ".r3"
  ${If} $3 >= 0
    ${IShellLink::SetPath} $1 '("$INSTDIR\${LAUNCHER}").r3'
    ${If} $3 >= 0
      ${IShellLink::SetWorkingDirectory} $1 '("$INSTDIR").r3'
    ${EndIf}
    ${If} $3 >= 0
      Push $1
      Call SetShortcutIdentity
      ${IUnknown::QueryInterface} $1 '("${IID_IPersistFile}",.r2).r3'
      ${If} $3 >= 0
        ${IPersistFile::Save} $2 '("$0",1).r3'
        ${IUnknown::Release} $2 ""
      ${EndIf}
    ${EndIf}
    ${IUnknown::Release} $1 ""
  ${EndIf}
  ${If} $3 < 0
    IntFmt $3 "0x%08X" $3
    DetailPrint "Could not write the shortcut $0 (error $3)."
    SetErrors
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Gives the shell link on top of the stack (popped) the identity, in memory
; until its owner saves it. A failure is only written to the details: the
; shortcut starts the application as well without it, and the taskbar then
; merely groups the windows under the Java runtime.
Function SetShortcutIdentity
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ; $5: the HRESULT of each step in turn; below 0 stops the rest.
  ${IUnknown::QueryInterface} $0 '("${IID_IPropertyStore}",.r1).r5'
  ${If} $5 >= 0
    System::Call '*${SYSSTRUCT_PROPERTYKEY}(${PKEY_AppUserModel_ID})p.r2'
    ; A VT_LPWSTR value: the type, then a pointer to the text. The store keeps
    ; a copy, so all three blocks are freed right after.
    System::Call '*(&w${APP_USER_MODEL_ID_CAPACITY} "${APP_USER_MODEL_ID}")p.r3'
    System::Call '*${SYSSTRUCT_PROPVARIANT}(${VT_LPWSTR},,p$3)p.r4'
    ${IPropertyStore::SetValue} $1 '($2,$4).r5'
    ${If} $5 >= 0
      ${IPropertyStore::Commit} $1 '().r5'
    ${EndIf}
    System::Free $2
    System::Free $3
    System::Free $4
    ${IUnknown::Release} $1 ""
  ${EndIf}
  ${If} $5 < 0
    IntFmt $5 "0x%08X" $5
    DetailPrint "The shortcut does not carry the taskbar identity ${APP_USER_MODEL_ID} (error $5)."
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
