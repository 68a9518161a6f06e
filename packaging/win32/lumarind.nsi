; Lumarind's Windows installer, built on Linux with makensis (see
; cmake/win32_packages.cmake, which passes the defines below).
;   STAGE    the folder laid out as the zip: bin\, share\, LICENSE.txt, README.txt
;   OUTFILE  the installer to write
;   VERSION, PUBLISHER, ICON
; It installs for the current user or, with the rights for it, for every user
; of the machine (MultiUser; /CurrentUser and /AllUsers choose on the command
; line), adds a Start menu entry and registers an uninstaller in "Apps &
; features". The uninstaller removes exactly the files, folders, entry and
; registry key that the installer made, and nothing else. /S runs either
; silently.

; A 64-bit installer for the 64-bit program: it runs where the program runs,
; writes the 64-bit registry view and needs no 32-bit subsystem.
Target amd64-unicode
SetCompressor /SOLID lzma

!define NAME "Lumarind"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

Name "${NAME}"
OutFile "${OUTFILE}"
BrandingText "${NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} ${VERSION} Setup"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

; Per machine into Program Files when the user may, else per user into
; %LOCALAPPDATA%\Programs; a later run or the uninstaller finds the mode and
; the folder of the earlier install from its uninstall key.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR "${NAME}"
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\bin\lumarind.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Lumarind"
  SetOutPath "$INSTDIR\bin"
  File "${STAGE}\bin\lumarind.exe"
  SetOutPath "$INSTDIR\share\lumarind\data"
  File "${STAGE}\share\lumarind\data\Gotham-Light.otf"
  File "${STAGE}\share\lumarind\data\Gotham-Light.otf.LICENSE.txt"
  SetOutPath "$INSTDIR"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; Started in its bin folder, as from the zip.
  SetOutPath "$INSTDIR\bin"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\bin\lumarind.exe" "" "$INSTDIR\bin\lumarind.exe" 0

  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  ; SHCTX is the root of the chosen mode: HKLM for every user, HKCU for one.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\lumarind.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; File by file and folder by folder: a folder that holds anything else (the
; user's own font, say) stays.
Section "Uninstall"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\bin\lumarind.exe"
  Delete "$INSTDIR\share\lumarind\data\Gotham-Light.otf"
  Delete "$INSTDIR\share\lumarind\data\Gotham-Light.otf.LICENSE.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR\share\lumarind\data"
  RMDir "$INSTDIR\share\lumarind"
  RMDir "$INSTDIR\share"
  RMDir "$INSTDIR\bin"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
