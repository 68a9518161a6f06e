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
; silently. Neither touches anything while Lumarind runs: they ask the user to
; close it (Retry, Cancel); silent, they exit with code 2 and change nothing.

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
!include LogicLib.nsh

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

; A running Lumarind: a window of its class, or its program file that cannot
; be opened for writing (Windows holds the file of a running program). Asks
; the user to close it until it is closed or the user cancels; cancelled, or
; silent, the run ends here with code 2 and nothing changed.
!macro WAIT_UNTIL_LUMARIND_CLOSES prefix
Function ${prefix}WaitUntilLumarindCloses
  check:
    FindWindow $0 "${NAME}"
    IntCmp $0 0 0 running running
    IfFileExists "$INSTDIR\bin\lumarind.exe" 0 closed
    ClearErrors
    FileOpen $0 "$INSTDIR\bin\lumarind.exe" a
    IfErrors running
    FileClose $0
    Goto closed
  running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${NAME} is running. Close it, then choose Retry." /SD IDCANCEL IDRETRY check
    SetErrorLevel 2
    Quit
  closed:
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_LUMARIND_CLOSES ""
!insertmacro WAIT_UNTIL_LUMARIND_CLOSES "un."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  Call un.WaitUntilLumarindCloses
FunctionEnd

Section "Lumarind"
  ; The folder is known only now (the directory page may change it).
  Call WaitUntilLumarindCloses
  SetOutPath "$INSTDIR\bin"
  File "${STAGE}\bin\lumarind.exe"
  SetOutPath "$INSTDIR\share\lumarind\data"
  File "${STAGE}\share\lumarind\data\Gotham-Light.otf"
  File "${STAGE}\share\lumarind\data\Gotham-Light.otf.LICENSE.txt"
  SetOutPath "$INSTDIR\share\lumarind\sculptures"
  File "${STAGE}\share\lumarind\sculptures\*.json"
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
  ; Run in place (_?=), so that its exit code reaches whoever runs it.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /$MultiUser.InstallMode /S _?=$INSTDIR'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; File by file and folder by folder: a folder that holds anything else (the
; user's own font, say) stays.
Section "Uninstall"
  ; Run in place, the uninstaller cannot remove its own file: once the check
  ; above found Lumarind closed, a copy outside the folder does the removal,
  ; as an uninstaller run without _?= does by itself.
  ${If} $EXEDIR == $INSTDIR
    StrCpy $0 "/$MultiUser.InstallMode"
    IfSilent 0 +2
      StrCpy $0 "$0 /S"
    CopyFiles /SILENT "$EXEPATH" "$TEMP\${NAME}-uninstall.exe"
    Exec '"$TEMP\${NAME}-uninstall.exe" $0 _?=$INSTDIR'
    SetErrorLevel 0
    Quit
  ${EndIf}
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\bin\lumarind.exe"
  Delete "$INSTDIR\share\lumarind\data\Gotham-Light.otf"
  Delete "$INSTDIR\share\lumarind\data\Gotham-Light.otf.LICENSE.txt"
  Delete "$INSTDIR\share\lumarind\sculptures\cube.json"
  Delete "$INSTDIR\share\lumarind\sculptures\strip-300.json"
  Delete "$INSTDIR\share\lumarind\sculptures\panel-16x16.json"
  Delete "$INSTDIR\share\lumarind\sculptures\pixel-map.json"
  Delete "$INSTDIR\share\lumarind\sculptures\sphere-of-rings.json"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR\share\lumarind\data"
  RMDir "$INSTDIR\share\lumarind\sculptures"
  RMDir "$INSTDIR\share\lumarind"
  RMDir "$INSTDIR\share"
  RMDir "$INSTDIR\bin"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $EXEFILE == "${NAME}-uninstall.exe"
    Delete /REBOOTOK "$EXEPATH"
  ${EndIf}
SectionEnd
