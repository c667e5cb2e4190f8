; The install's steps around its files: what refuses it before anything
; changes (CheckTarget, DirectoryLeave), what it does first (PrepareInstall:
; the folder made, what it replaces removed) and last (RegisterInstall: the
; shortcut, PATH and the registration under Apps).

; What keeps the install from going ahead, checked before anything changes:
; $R9 says why and $R8 is the exit code; $R9 is "" when nothing does. A
; file of the install's names is longadd's when the helper knows it by its
; mark, even where no registration says so, and then it is replaced: so an
; install whose uninstaller or registration is gone is repaired.
!macro REFUSE_IF_NOT_OURS name
  ${If} $R9 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${name}"
    StrCpy $R1 'is-ours "$INSTDIR\${name}" "$PLUGINSDIR\shipped"'
    Call RunHelper
    ${If} $R0 != ${HELPER_DONE}
      StrCpy $R9 "$INSTDIR already holds ${name}, which is not longadd's. Nothing was changed: choose another folder, or move that file away."
      StrCpy $R8 ${EXIT_NOT_OURS}
    ${EndIf}
  ${EndIf}
!macroend
; What is installed in the folder says its version too, in its
; longadd.exe's version information, where no registration does or one says
; another: a later one is never replaced.
!macro REFUSE_IF_LATER_INSTALLED folder
  ${If} $R9 == ""
  ${AndIf} ${folder} != ""
  ${AndIf} ${FileExists} "${folder}\longadd.exe"
    StrCpy $R1 'file-version-order "${folder}\longadd.exe" "${VERSION}"'
    Call RunHelper
    ${If} $R0 == ${HELPER_INSTALLED_LATER}
      StrCpy $R9 "${folder} holds a later version of longadd than this installer's ${VERSION}. Nothing was changed: to go back to ${VERSION}, uninstall that version first."
      StrCpy $R8 ${EXIT_NEWER}
    ${EndIf}
  ${EndIf}
!macroend
; A file of an install this one updates or replaces that is in use stops it
; before anything is removed (CheckFilesInUse, files.nsh).
!macro REFUSE_IF_IN_USE folder
  ${If} $R9 == ""
  ${AndIf} ${folder} != ""
    Push $R5
    StrCpy $R5 ${folder}
    Call CheckFilesInUse
    Pop $R5
  ${EndIf}
!macroend
Function CheckTarget
  StrCpy $R9 ""
  !insertmacro SHIP_TEXTS
  ; A later release is never replaced by this one: an earlier installer
  ; cannot know what a later one put there, so going back means
  ; uninstalling the later release first, in the wizard too.
  ${If} $RegisteredDir != ""
    StrCpy $R1 'version-order "$RegisteredVersion" "${VERSION}"'
    Call RunHelper
    ${If} $R0 == ${HELPER_INSTALLED_LATER}
      StrCpy $R9 "longadd $RegisteredVersion is installed in $RegisteredDir, a later version than this installer's ${VERSION}. Nothing was changed: to go back to ${VERSION}, uninstall $RegisteredVersion first."
      StrCpy $R8 ${EXIT_NEWER}
      Return
    ${EndIf}
  ${EndIf}
  !insertmacro REFUSE_IF_LATER_INSTALLED $INSTDIR
  ${If} $RegisteredDir != $INSTDIR  ; looked at already
    !insertmacro REFUSE_IF_LATER_INSTALLED $RegisteredDir
  ${EndIf}
  ${IfThen} $R9 != "" ${|} Return ${|}
  ; The other scope's install is never this one's to change. An install for
  ; all users decides from HKLM alone: what HKCU says, any program of the
  ; user's could have written, and the one folder it names rightly (one in
  ; the profile) CheckFolder refuses for all users already.
  StrCpy $R2 ""
  ${If} $PathScope == user
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $R2 != ""
  ${AndIf} $R2 == $INSTDIR
    StrCpy $R9 "$INSTDIR holds the longadd install of the other scope (for all users, or for one user alone), which this install does not change. Nothing was changed: choose another folder."
    StrCpy $R8 ${EXIT_NOT_OURS}
  ${EndIf}
  ${If} $INSTDIR != $RegisteredDir
    !insertmacro FOR_EACH_FILE REFUSE_IF_NOT_OURS
  ${EndIf}
  ; The installs this one replaces, which it cannot while their files are in use.
  !insertmacro REFUSE_IF_IN_USE $RegisteredDir
  !insertmacro REFUSE_IF_IN_USE $FirstRelease
FunctionEnd


Function DirectoryLeave
  ; Refused here, the wizard goes back to the folder page.
  StrCpy $Retry "click Install again; ${NOTHING_CHANGED}"
  Call DirectoryCheck
  StrCpy $Retry "start the installer again; ${NOTHING_CHANGED}"
FunctionEnd

Function DirectoryCheck
  StrCpy $R5 $INSTDIR
  Call CheckFolder
  ${If} $R9 != ""
    MessageBox MB_ICONSTOP $R9
    Abort  ; back to the folder page
  ${EndIf}
  StrCpy $INSTDIR $R5
  Call CheckTarget
  ${If} $R9 != ""
    MessageBox MB_ICONSTOP $R9
    Abort  ; back to the folder page
  ${EndIf}
FunctionEnd

!macro ADD_FILE_SIZE name
  FileOpen $R3 "$INSTDIR\${name}" r
  FileSeek $R3 0 END $R4
  FileClose $R3
  IntOp $R2 $R2 + $R4
!macroend

; Before the files: refuses what must not go ahead, makes the folder, and
; removes what the install replaces.
Function PrepareInstall
  Call CheckTarget
  ${If} $R9 != ""
    !insertmacro REFUSE $R8 $R9
  ${EndIf}
  ; The folder made and written to before anything else changes.
  StrCpy $R1 'make-folder "$INSTDIR"'
  Call RunHelper
  ${If} $R0 == ${HELPER_DONE}
    StrCpy $MadeFolder 1
  ${ElseIf} $R0 == ${HELPER_NOTHING_TO_DO}  ; there already
    ${If} $INSTDIR == $RegisteredDir
      StrCpy $MadeFolder $RegisteredMade
    ${Else}
      StrCpy $MadeFolder 0
    ${EndIf}
  ${Else}
    DetailPrint "Failed: $INSTDIR could not be made or written to"
    !insertmacro REFUSE ${EXIT_FAILED} "$INSTDIR could not be made, or nothing can be written there. Nothing was changed: choose another folder."
  ${EndIf}
  ; For all users outside Program Files: an access list like Program Files',
  ; so that no user can change the files that run with administrator rights.
  ${If} $Scope == AllUsers
    StrCpy $R1 'secure-folder "$INSTDIR"'
    Call RunHelper
    ${If} $R0 != ${HELPER_DONE}
    ${AndIf} $R0 != ${HELPER_NOTHING_TO_DO}  ; nothing to do: inside Program Files, whose list it inherits
      ${IfThen} $MadeFolder == 1 ${|} RMDir "$INSTDIR" ${|}
      DetailPrint "Failed: the access list of $INSTDIR could not be set"
      !insertmacro REFUSE ${EXIT_FAILED} "$INSTDIR could not be given an access list that lets only administrators change it, as an install for all users needs. Nothing was changed."
    ${EndIf}
  ${EndIf}
  ${If} $FirstRelease != ""
    Call RemoveFirstRelease
    ${If} $R0 != 0
      ${IfThen} $MadeFolder == 1 ${|} RMDir "$INSTDIR" ${|}
      !insertmacro REFUSE ${EXIT_RUNNING} "longadd.exe in $FirstRelease ${IN_USE}"
    ${EndIf}
  ${EndIf}
  ${If} $RegisteredDir != ""
  ${AndIf} $RegisteredDir != $INSTDIR
    ; Installed elsewhere before: that install goes whole, its PATH entry
    ; with it, removed here rather than by the Uninstall.exe found there.
    StrCpy $R5 $RegisteredDir
    Push $MadeFolder
    StrCpy $MadeFolder $RegisteredMade
    Call RemoveInstall
    Pop $MadeFolder
    ${If} $R0 != 0
      ${IfThen} $MadeFolder == 1 ${|} RMDir "$INSTDIR" ${|}
      !insertmacro REFUSE ${EXIT_RUNNING} "longadd.exe in $RegisteredDir ${IN_USE}"
    ${EndIf}
    StrCpy $AddedToPath 0
  ${ElseIf} $AddedToPath != 0
  ${AndIfNot} ${SectionIsSelected} ${path}
    ; The same folder, and the box unticked: the entry this install added goes.
    StrCpy $R5 $INSTDIR
    Call RemovePathEntry
    StrCpy $AddedToPath 0
  ${EndIf}
FunctionEnd

; After the files: the shortcut, PATH and the registration.
Function RegisterInstall
  ; $SMPROGRAMS and SHCTX are the scope's: SetShellVarContext came with it.
  ; A shortcut of that name that starts another program is the user's own:
  ; it stays as it is, and the install makes none.
  StrCpy $R0 ${HELPER_DONE}  ; none there: made
  ${If} ${FileExists} "$SMPROGRAMS\longadd.lnk"
    StrCpy $R1 'shortcut-leads-to "$SMPROGRAMS\longadd.lnk" "$INSTDIR\longadd.exe"'
    Call RunHelper
  ${EndIf}
  ${If} $R0 == ${HELPER_DONE}
    ClearErrors
    CreateShortCut "$SMPROGRAMS\longadd.lnk" "$INSTDIR\longadd.exe"
    !insertmacro FAIL_ON_ERRORS "the Start-menu shortcut $SMPROGRAMS\longadd.lnk could not be made"
  ${Else}
    DetailPrint "$SMPROGRAMS\longadd.lnk starts another program: kept as it is, and no shortcut made"
  ${EndIf}

  ${If} ${SectionIsSelected} ${path}
    StrCpy $R1 'path-add $PathScope "$INSTDIR"'
    Call RunHelper
    ${If} $R0 == ${HELPER_DONE}
      StrCpy $AddedToPath 1
    ${ElseIf} $R0 == ${HELPER_MADE}  ; added, into a PATH value made for it
      StrCpy $AddedToPath 2
    ${ElseIf} $R0 != ${HELPER_NOTHING_TO_DO}  ; nothing to do: there already, the user's own or this install's
      DetailPrint "PATH could not be read whole or would grow too long; it was left as it was"
      MessageBox MB_ICONEXCLAMATION "longadd is installed, but its folder was not added to PATH: PATH could not be read whole, or would grow too long. PATH was left as it was; start longadd from the Start menu, or from its folder." /SD IDOK
      SetErrorLevel ${EXIT_PATH_LEFT}
    ${EndIf}
  ${EndIf}

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ClearErrors  ; no key yet is no failure
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "longadd"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\longadd.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "HelpLink" "${HELP_LINK}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLUpdateInfo" "${UPDATE_LINK}"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $AddedToPath != 0
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "AddedToPath" $AddedToPath
  ${EndIf}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "MadeFolder" $MadeFolder
  ; This install's own files only, in KiB rounded up.
  StrCpy $R2 1023
  !insertmacro FOR_EACH_FILE ADD_FILE_SIZE
  IntOp $R2 $R2 / 1024
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R2
  ; The day of this install, as Apps shows it: YYYYMMDD, local time.
  System::Call '*(&i2, &i2, &i2, &i2, &i2, &i2, &i2, &i2) p .R3'
  System::Call 'kernel32::GetLocalTime(p R3)'
  System::Call '*$R3(&i2 .R4, &i2 .R5, &i2, &i2 .R6)'
  System::Free $R3
  IntFmt $R5 "%02u" $R5
  IntFmt $R6 "%02u" $R6
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallDate" "$R4$R5$R6"
  !insertmacro FAIL_ON_ERRORS "the registration under Apps could not be written"
FunctionEnd
