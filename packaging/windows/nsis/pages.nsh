; The wizard's pages, for the installer and the uninstaller, in the look
; Windows users know (Modern UI 2), with a scope page of its own (rights.nsh).

BrandingText "longadd ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs longadd ${VERSION}, which adds two whole numbers of up to 99 digits each and shows their exact sum.$\r$\n$\r$\nYou can install it for yourself alone, without administrator rights, or for all users of this computer.$\r$\n$\r$\nClick Next to continue."
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_UNABORTWARNING_TEXT "Are you sure you want to stop uninstalling longadd?"
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInElevatedCopy
!insertmacro MUI_PAGE_WELCOME
; The MIT licence asks for no agreement: the page shows it, and Next goes on.
!define MUI_LICENSEPAGE_TEXT_TOP "longadd is free software under the MIT licence:"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "You may use, copy and share longadd as this licence says. Click Next to continue."
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_PAGE_HEADER_TEXT "Licence"
!define MUI_PAGE_HEADER_SUBTEXT "The terms under which longadd is shared."
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipInElevatedCopy
!insertmacro MUI_PAGE_LICENSE "${STAGED}\LICENSE.txt"
Page custom ScopePage ScopePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_SHOW NoWayBackInElevatedCopy
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run longadd now": after an install for all users it would run with
; the installer's administrator rights.
!define MUI_FINISHPAGE_TEXT "longadd is installed. Start it from the Start menu, or type longadd in a new Command Prompt if you added its folder to PATH.$\r$\n$\r$\nREADME.txt in its folder tells how to use it."
!insertmacro MUI_PAGE_FINISH
; The uninstaller's own words: Modern UI's say "Setup" there too.
!define MUI_WELCOMEPAGE_TITLE "Uninstall longadd"
!define MUI_WELCOMEPAGE_TEXT "This removes longadd ${VERSION} from this computer: its files, its Start-menu shortcut, its entry under Apps and, if it added one, its PATH entry. Files that are not longadd's stay.$\r$\n$\r$\nMake sure longadd is not running, then click Next to continue."
!insertmacro MUI_UNPAGE_WELCOME
!define MUI_UNCONFIRMPAGE_TEXT_TOP "longadd will be removed from the following folder. Click Uninstall to go ahead."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "longadd is uninstalled"
!define MUI_FINISHPAGE_TEXT "longadd has been removed from this computer.$\r$\n$\r$\nClick Finish to close this window."
!insertmacro MUI_UNPAGE_FINISH
!insertmacro MUI_LANGUAGE "English"
