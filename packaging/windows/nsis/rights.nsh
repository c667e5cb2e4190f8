; For one user or for all, and the rights each needs. The installer and the
; uninstaller run as they were started (asInvoker): a run for the current
; user, an install, update, repair or uninstall, never asks for elevation.
; A run for all users, chosen by /AllUsers, on the scope page, or as the
; scope of the install found, does its work in a copy of itself started
; elevated (ShellExecuteEx with "runas") and passed the switches and the
; choices made, and ends with that copy's exit code: Windows asks an
; administrator to confirm, or for an administrator's password. A refused
; or failed elevation ends with 7, nothing changed; in the wizard it goes
; back to the scope page and says so. The copy knows itself by /ELEVATED,
; and does the work for all users only when it has the rights.

RequestExecutionLevel user
!include nsDialogs.nsh

; The copy started elevated keeps its own files, the plug-ins, the helper
; and the helper's answers, in a folder of its own in Program Files, which
; only administrators can write, never in the user's temporary folder,
; which any program of the user's could change between the write and the
; read. Called first, before any plug-in is unpacked; the folder goes when
; the run ends, as $PLUGINSDIR always does.
!macro PRIVATE_PLUGINS_DIR un
  Function ${un}UsePrivatePluginsDir
    StrCpy $R2 0
    ${Do}
      IntOp $R2 $R2 + 1
      StrCpy $R3 "$PROGRAMFILES64\longadd setup $R2"
    ; Past any name that is taken, by a folder or by a file.
    ${LoopWhile} ${FileExists} "$R3"
    ClearErrors
    CreateDirectory $R3
    ${If} ${Errors}
    ${OrIfNot} ${FileExists} "$R3\*.*"
      !insertmacro REFUSE ${EXIT_NOT_ADMIN} "longadd for all users needs administrator rights, which Windows did not give. Nothing was changed."
    ${EndIf}
    UnsafeStrCpy $PLUGINSDIR $R3
  FunctionEnd
!macroend
!insertmacro PRIVATE_PLUGINS_DIR ""
!insertmacro PRIVATE_PLUGINS_DIR "un."

; What elevated runs that were killed before their end left of their
; private folders, removed by the next elevated run once it holds the
; one-run guard; the helper removes only such a folder that holds nothing
; but what such a folder holds, never this run's, nor the one its program
; runs from.
!macro STALE_SETUP_FOLDERS un
  Function ${un}RemoveStaleSetupFolders
    Push $R0
    Push $R1
    StrCpy $R1 'remove-stale-setup-folders "$PROGRAMFILES64" "$PLUGINSDIR" "$EXEDIR"'
    Call ${un}RunHelper
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!insertmacro STALE_SETUP_FOLDERS ""
!insertmacro STALE_SETUP_FOLDERS "un."

; Whether the command line holds " /ELEVATED" followed by "=", a space or
; its end, as the elevated copy's does: $R1 1 or 0. Plain script, no
; plug-in. (The uninstaller's $CMDLINE ends where its " _?=" began.)
!macro HAS_ELEVATED_SWITCH
  StrCpy $R1 0
  StrLen $R3 $CMDLINE
  StrCpy $R2 0
  ${DoWhile} $R2 < $R3
    StrCpy $R4 $CMDLINE 10 $R2
    IntOp $R2 $R2 + 10
    StrCpy $R5 $CMDLINE 1 $R2
    IntOp $R2 $R2 - 9
    ${If} $R4 S== " /ELEVATED"
      ${If} $R5 == " "
      ${OrIf} $R5 == "="
      ${OrIf} $R5 == ""
        StrCpy $R1 1
      ${EndIf}
    ${EndIf}
  ${Loop}
!macroend

; Starts the program $R5 with the parameters in $R1, by the verb $R6
; ("runas" to start it elevated, "open" as this process runs): $R4 is a
; handle of its process, to wait for and close, or 0 when it did not start.
!macro START_PROGRAM un
  Function ${un}StartProgram
    Push $R2
    Push $R3
    ; SHELLEXECUTEINFOW as 64-bit Windows lays it out: SEE_MASK_NOCLOSEPROCESS
    ; and SEE_MASK_NOASYNC, for the handle.
    System::Call '*(i 112, i 0x140, p $HWNDPARENT, w "$R6", w "$R5", w "$R1", p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .R2'
    System::Call 'shell32::ShellExecuteExW(p R2) i .R3'
    StrCpy $R4 0
    ${If} $R3 != 0
      System::Call '*$R2(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .R4)'
    ${EndIf}
    System::Free $R2
    Pop $R3
    Pop $R2
  FunctionEnd
!macroend

; The exit code of the process $R4, once it has ended, into $R0; the
; handle is closed.
!macro WAIT_FOR_PROCESS
  System::Call 'kernel32::WaitForSingleObject(p R4, i -1) i'
  System::Call 'kernel32::GetExitCodeProcess(p R4, *i .R0) i .R3'
  ${IfThen} $R3 == 0 ${|} StrCpy $R0 ${EXIT_FAILED} ${|}
  System::Call 'kernel32::CloseHandle(p R4)'
!macroend

; Starts the program $R5 elevated, with the parameters in $R1, and waits
; for it: $R0 is its exit code, or "" when Windows did not start it
; (refused, or failed). The one-run guard is let go first, for the copy to
; take ($RunMutex 0 while it is not this run's), and taken again should the
; copy not start.
!macro RUN_ELEVATED un
  Function ${un}RunElevated
    Push $R3
    Push $R4
    Push $R6
    System::Call 'kernel32::CloseHandle(p $RunMutex)'
    StrCpy $RunMutex 0
    StrCpy $R6 runas
    Call ${un}StartProgram
    StrCpy $R0 ""
    ${If} $R4 != 0
      !insertmacro WAIT_FOR_PROCESS
    ${Else}
      !insertmacro ONE_RUN_AT_A_TIME
    ${EndIf}
    Pop $R6
    Pop $R4
    Pop $R3
  FunctionEnd
!macroend
!insertmacro START_PROGRAM ""
!insertmacro START_PROGRAM "un."
!insertmacro RUN_ELEVATED ""
!insertmacro RUN_ELEVATED "un."

; The installer for all users: the elevated copy's exit code into $R0, or
; 7. The copy is told how far the wizard came ($R1: "wizard", past the
; licence, or "start") and gets the switches given, which never hold
; /CurrentUser: a run elevates for /AllUsers, or from the scope page, which
; is shown only when no scope switch was given.
Function ElevateForAllUsers
  StrCpy $R1 "/ELEVATED=$R1 /AllUsers $Switches"
  HideWindow
  Push $R5
  StrCpy $R5 $EXEPATH
  Call RunElevated
  Pop $R5
  ${If} $R0 == ""
    BringToFront
    StrCpy $R0 ${EXIT_NOT_ADMIN}
  ${EndIf}
FunctionEnd

; The scope page: for all users, or for the user alone. Shown unless a
; switch chose the scope, or in the elevated copy, whose scope is chosen.
Function ScopePage
  ${If} $ScopeAsked != ""
  ${OrIf} $ElevatedCopy != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose for whom" "Install longadd for all users of this computer, or for you alone."
  nsDialogs::Create 1018
  Pop $R0
  ${NSD_CreateLabel} 0 0 100% 30u "For all users, longadd goes into Program Files, with a shortcut in every user's Start menu, and Windows asks an administrator to confirm. For you alone, it goes into your own folder, and needs no administrator rights."
  Pop $R0
  ${NSD_CreateRadioButton} 15u 40u -15u 12u "For all &users of this computer"
  Pop $ScopeAllUsersButton
  ${NSD_CreateRadioButton} 15u 58u -15u 12u "Only for &me"
  Pop $ScopeCurrentUserButton
  ${If} $Scope == AllUsers
    ${NSD_Check} $ScopeAllUsersButton
  ${Else}
    ${NSD_Check} $ScopeCurrentUserButton
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ScopePageLeave
  ${NSD_GetState} $ScopeAllUsersButton $R0
  ${If} $R0 != ${BST_CHECKED}
    Call UseCurrentUser
    Return
  ${EndIf}
  Call UseAllUsers
  StrCpy $R1 wizard
  Call ElevateForAllUsers
  ${If} $R0 == ${EXIT_NOT_ADMIN}
    ; Back in the wizard: the one-run guard this run let go of for the
    ; copy, taken again, unless it took it again itself.
    ${If} $RunMutex == 0
      !insertmacro ONE_RUN_AT_A_TIME
    ${EndIf}
    MessageBox MB_ICONEXCLAMATION "Windows did not give this installer administrator rights, so longadd cannot be installed for all users. Nothing was changed: install it for you alone, or try again."
    Abort  ; back to the scope page
  ${EndIf}
  SetErrorLevel $R0
  Quit
FunctionEnd

; The copy started from the wizard skips what the user has seen already.
Function SkipInElevatedCopy
  ${IfThen} $ElevatedCopy == wizard ${|} Abort ${|}
FunctionEnd

; Its first page has no page before it in this process: Back is off there.
Function NoWayBackInElevatedCopy
  ${If} $ElevatedCopy == wizard
    GetDlgItem $R0 $HWNDPARENT 3  ; the Back button
    EnableWindow $R0 0
  ${EndIf}
FunctionEnd
