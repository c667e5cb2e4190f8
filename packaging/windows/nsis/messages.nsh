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
!macro ONE_RUN_AT_A_TIME
  System::Call 'kernel32::CreateMutexW(p 0, i 1, w "Global\longadd-installer") p .R0 ?e'
  Pop $R1
  StrCpy $RunMutex $R0
  ${If} $R0 == 0
  ${OrIf} $R1 == 183  ; ERROR_ALREADY_EXISTS
    !insertmacro REFUSE ${EXIT_BUSY} "Another longadd installer or uninstaller is running. Let it finish, then try again. Nothing was changed."
  ${EndIf}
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
