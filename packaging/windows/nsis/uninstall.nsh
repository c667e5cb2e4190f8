; The uninstaller: its scope, from the registration that names its folder,
; the checks before anything goes, and the uninstall section.
;
; For all users, the work needs administrator rights, and three runs share
; it. The waiter is the run a user or Apps started, without the rights: run
; without _?=, it is a copy that Windows made in the user's temporary
; folder, where any program of the user's could replace it, so it starts
; elevated no copy of itself but the install's own Uninstall.exe, in a
; folder only administrators can write, as the relay (/ELEVATED=relay.PID,
; the waiter's process id). The relay copies itself into its private folder
; in Program Files and starts that copy as the worker (/ELEVATED=worker),
; which does the work once the relay has ended: the install's Uninstall.exe
; cannot be removed while it runs. The relay hands the waiter a handle of
; the worker's process as its exit code (65,536 plus the handle), and the
; waiter ends with the worker's exit code. The worker's own file, in a
; folder no one else uses, goes when Windows next starts, as NSIS's own copy
; of an uninstaller does.

; The scope whose registration names this folder, and the shell's context
; that goes with it; refuses when none does.
!macro UNINSTALL_SCOPE root scope context
  ${If} $PathScope == ""
    ReadRegStr $R1 ${root} "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 != ""
    ${AndIf} $R1 == $INSTDIR
      StrCpy $PathScope ${scope}
      SetShellVarContext ${context}
    ${EndIf}
  ${EndIf}
!macroend

; The switches for an elevated run of the role given, into $R1: the marker
; first, as the copy knows itself by it before anything else, then /S when
; this run is silent, and the install's folder (_?=), waited for in place.
!macro ELEVATED_UNINSTALL_SWITCHES marker
  StrCpy $R1 '_?=$INSTDIR'
  ${IfThen} ${Silent} ${|} StrCpy $R1 "/S $R1" ${|}
  StrCpy $R1 "${marker} $R1"
!macroend

; Which of the elevated runs this is, into $ElevatedCopy: relay (with the
; waiter's process id in $WaiterId), worker, or start for a plain /ELEVATED,
; which does the work itself.
Function un.ElevatedRole
  StrCpy $ElevatedCopy start
  StrLen $R3 $CMDLINE
  StrCpy $R2 0
  ${DoWhile} $R2 < $R3
    StrCpy $R4 $CMDLINE 17 $R2
    ${If} $R4 S== " /ELEVATED=worker"
      StrCpy $ElevatedCopy worker
    ${ElseIf} $R4 S== " /ELEVATED=relay."
      StrCpy $ElevatedCopy relay
      IntOp $R2 $R2 + 17
      StrCpy $R4 $CMDLINE "" $R2
      IntOp $WaiterId $R4 + 0  ; the digits that follow
    ${EndIf}
    IntOp $R2 $R2 + 1
  ${Loop}
FunctionEnd

; The relay's part: the worker started from this run's private folder, and
; its process handed to the waiter; ends this run. Where it cannot hand
; over, it returns, and this run does the work itself, which leaves the
; install's Uninstall.exe and its folder behind.
Function un.HandOverToWorker
  System::Call 'kernel32::OpenProcess(i 0x40, i 0, i $WaiterId) p .R7'  ; PROCESS_DUP_HANDLE
  ${If} $R7 == 0
    Return
  ${EndIf}
  ClearErrors
  CopyFiles /SILENT "$EXEPATH" "$PLUGINSDIR\Un.exe"
  ${If} ${Errors}
    System::Call 'kernel32::CloseHandle(p R7)'
    Return
  ${EndIf}
  !insertmacro ELEVATED_UNINSTALL_SWITCHES /ELEVATED=worker
  StrCpy $R5 "$PLUGINSDIR\Un.exe"
  StrCpy $R6 open
  Call un.StartProgram
  ${If} $R4 == 0
    System::Call 'kernel32::CloseHandle(p R7)'
    Return
  ${EndIf}
  ; SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION: to wait for it and
  ; read its exit code, nothing more.
  System::Call 'kernel32::GetCurrentProcess() p .R2'
  System::Call 'kernel32::DuplicateHandle(p R2, p R4, p R7, *p .R3, i 0x101000, i 0, i 0) i .R6'
  System::Call 'kernel32::CloseHandle(p R7)'
  ${If} $R6 == 0
    ; The worker waits for this run's guard: let go, and wait for it here.
    System::Call 'kernel32::ReleaseMutex(p $RunMutex)'
    !insertmacro WAIT_FOR_PROCESS
    SetErrorLevel $R0
    Quit
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p R4)'
  IntOp $R0 $R3 + 65536
  SetErrorLevel $R0
  Quit
FunctionEnd

Function un.onInit
  !insertmacro HAS_ELEVATED_SWITCH
  StrCpy $ElevatedCopy ""
  ${If} $R1 == 1
    Call un.ElevatedRole
    Call un.UsePrivatePluginsDir
  ${EndIf}
  ${If} $ElevatedCopy == worker
    !insertmacro ONE_RUN_AFTER_THE_RELAY
    ; The relay has ended. This run's own file, in the relay's private
    ; folder, cannot go while it runs, however this run ends: it goes with
    ; that folder when Windows next starts. No restart is asked for.
    System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i 4)'  ; MOVEFILE_DELAY_UNTIL_REBOOT
    System::Call 'kernel32::MoveFileExW(w "$EXEDIR", p 0, i 4)'  ; once empty, after the file
  ${Else}
    !insertmacro ONE_RUN_AT_A_TIME
  ${EndIf}
  ${IfThen} $ElevatedCopy != "" ${|} Call un.RemoveStaleSetupFolders ${|}
  ; Only the uninstaller of a registered install removes anything; a copy
  ; elsewhere would take files of the same names that are not longadd's.
  ; All users' registration first: it needs rights to write, and a per-user
  ; one naming the same folder, which any program of the user could write,
  ; never takes an uninstall for all users over.
  StrCpy $PathScope ""
  !insertmacro UNINSTALL_SCOPE HKLM machine all
  !insertmacro UNINSTALL_SCOPE HKCU user current
  ${If} $PathScope == ""
    !insertmacro REFUSE ${EXIT_NOT_OURS} "No longadd install is registered on this computer for $INSTDIR, so this uninstaller removes nothing there. Nothing was removed."
  ${EndIf}
  ${If} $PathScope == machine
    ; For all users: the work is done elevated, by the relay and its worker
    ; (see the top), with the rights or not at all.
    ${If} $ElevatedCopy == ""
      ${IfNot} ${FileExists} "$INSTDIR\Uninstall.exe"
        !insertmacro REFUSE ${EXIT_FAILED} "longadd is installed for all users in $INSTDIR, but its Uninstall.exe is gone: install longadd again to repair it, then uninstall it. Nothing was removed."
      ${EndIf}
      ; Only longadd's own is started elevated, where a registration names
      ; another program's folder.
      StrCpy $R1 'is-longadd "$INSTDIR\Uninstall.exe"'
      Call un.RunHelper
      ${If} $R0 != ${HELPER_DONE}
        !insertmacro REFUSE ${EXIT_NOT_OURS} "The Uninstall.exe in $INSTDIR, which would remove longadd for all users there, is not longadd's, so it is not started. Nothing was removed."
      ${EndIf}
      System::Call 'kernel32::GetCurrentProcessId() i .R2'
      !insertmacro ELEVATED_UNINSTALL_SWITCHES /ELEVATED=relay.$R2
      HideWindow
      StrCpy $R5 "$INSTDIR\Uninstall.exe"
      Call un.RunElevated
      ${If} $R0 == ""
        !insertmacro REFUSE ${EXIT_NOT_ADMIN} "longadd is installed for all users: removing it needs administrator rights, which Windows did not give. Nothing was removed."
      ${EndIf}
      ${If} $R0 >= 65536
        ; The worker's handle, which the relay gave this run.
        IntOp $R4 $R0 - 65536
        !insertmacro WAIT_FOR_PROCESS
      ${EndIf}
      SetErrorLevel $R0
      Quit
    ${EndIf}
    UserInfo::GetAccountType
    Pop $Privileges
    ${If} $Privileges != "Admin"
    ${AndIf} $Privileges != "Power"
      !insertmacro REFUSE ${EXIT_NOT_ADMIN} "longadd is installed for all users: removing it needs administrator rights. Nothing was removed."
    ${EndIf}
    ${IfThen} $ElevatedCopy == relay ${|} Call un.HandOverToWorker ${|}
  ${EndIf}
  !insertmacro SHIP_TEXTS
  StrCpy $Retry "uninstall again; nothing was removed"
  StrCpy $R5 $INSTDIR
  Call un.CheckFilesInUse
  ${If} $R9 != ""
    !insertmacro REFUSE $R8 $R9
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; SHCTX, $SMPROGRAMS and $PathScope are the install's scope (un.onInit).
  ReadRegDWORD $AddedToPath SHCTX "${UNINSTALL_KEY}" "AddedToPath"
  !insertmacro READ_MADE_FOLDER $MadeFolder
  StrCpy $R5 $INSTDIR
  Call un.RemoveInstall
  ${If} $R0 != 0
    !insertmacro REFUSE ${EXIT_RUNNING} "longadd.exe in $INSTDIR ${IN_USE}"
  ${EndIf}
  ${If} $KeptFiles != ""
    MessageBox MB_ICONINFORMATION "longadd was uninstalled. These files in $INSTDIR are not longadd's, and were kept:$KeptFiles" /SD IDOK
  ${EndIf}

SectionEnd
