; The exit codes and what a refusal says: how every run ends but the
; one that succeeds. The table of the codes is the main script's top comment.

!define EXIT_FAILED 2
!define EXIT_BAD_SWITCH 3
!define EXIT_NOT_OURS 4
!define EXIT_RUNNING 5
!define EXIT_PATH_LEFT 6
!define EXIT_NOT_ADMIN 7
!define EXIT_NEWER 8
!define EXIT_BUSY 9
; What a refusal says of a longadd.exe that cannot be replaced or deleted.
; $Retry says what to do then and that nothing changed: start the installer
; again, on the wizard's folder page click Install again, or uninstall again.
!define NOTHING_CHANGED "nothing was changed"
!define IN_USE "is in use: it is running, or open in another program. Close it and $Retry."

; Says why, unless silent, and ends with the exit code given.
!macro REFUSE code message
  MessageBox MB_ICONSTOP "${message}" /SD IDOK
  SetErrorLevel ${code}
  Quit
!macroend

; One run at a time, of every longadd installer and uninstaller in both
; scopes and every session: a second one ends here, before it has read or
; changed anything. The mutex is held until the process ends.
!define BUSY "Another longadd installer or uninstaller is running. Let it finish, then try again. Nothing was changed."
; Every register is as it was.
!macro ONE_RUN_AT_A_TIME
  Push $R0
  Push $R1
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "Global\longadd-installer") p .R0 ?e'
  Pop $R1
  StrCpy $RunMutex $R0
  ${If} $R0 == 0
  ${OrIf} $R1 == 183  ; ERROR_ALREADY_EXISTS
    !insertmacro REFUSE ${EXIT_BUSY} "${BUSY}"
  ${EndIf}
  Pop $R1
  Pop $R0
!macroend

; The same for the uninstaller's worker (uninstall.nsh), which its relay
; starts while holding the guard: it waits, a minute at most, for the
; relay to end and the guard to be its own.
!macro ONE_RUN_AFTER_THE_RELAY
  Push $R0
  Push $R1
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Global\longadd-installer") p .R0'
  StrCpy $RunMutex $R0
  StrCpy $R1 -1
  ${If} $R0 != 0
    System::Call 'kernel32::WaitForSingleObject(p R0, i 60000) i .R1'
  ${EndIf}
  ${If} $R1 <> 0
  ${AndIf} $R1 <> 128  ; WAIT_ABANDONED: the relay ended, as it does, without letting go
    !insertmacro REFUSE ${EXIT_BUSY} "${BUSY}"
  ${EndIf}
  Pop $R1
  Pop $R0
!macroend

; Ends the install with 2 when the step just done set the error flag,
; saying what failed in the details and, unless silent, in a message. A
; first install into this folder takes back what it wrote, so that no
; half an install stays; an update leaves the files it could write.
!macro FAIL_ON_ERRORS what
  ${If} ${Errors}
    DetailPrint "Failed: ${what}"
    ${If} $INSTDIR != $RegisteredDir
      StrCpy $R5 $INSTDIR  ; $AddedToPath: what this run added
      Call RemoveInstall
    ${EndIf}
    !insertmacro REFUSE ${EXIT_FAILED} "longadd could not be installed: ${what}."
  ${EndIf}
!macroend
