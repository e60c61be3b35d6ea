; The per-user installer of the launcher (makensis, from scripts/windows-test):
; installs the app folder into the user's own %LOCALAPPDATA%\Programs\Arvenhold
; without administrator rights, adds a Start menu entry, an entry in the
; user's list of installed programs and an uninstaller. The uninstaller
; removes the files the installer put there and nothing else: a game client
; or the launcher's settings stay.
;
;   makensis -DAPP_DIR=DIR -DFILE_LIST=FILE -DVERSION=TEXT -DFILE_VERSION=A.B.C.D -DOUT_FILE=FILE Arvenhold.nsi
;     APP_DIR    the app folder (Arvenhold.exe, the Qt and runtime DLLs, plugins, licences)
;     FILE_LIST  an include of the uninstaller's Delete and RMDir lines for that folder
; A 64-bit installer for the 64-bit launcher (and Wine without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Arvenhold"

Name "Arvenhold"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\Arvenhold"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
VIProductVersion "${FILE_VERSION}"
VIAddVersionKey "ProductName" "Arvenhold"
VIAddVersionKey "FileDescription" "Arvenhold setup"
VIAddVersionKey "CompanyName" "Morrowick"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Morrowick; Qt under the LGPL 3 (see licenses)"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Arvenhold"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${APP_DIR}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ; The entry starts the launcher in the user's profile folder, not in its own:
  ; a launcher installed apart from the game keeps its clients below the
  ; user's data folder.
  SetOutPath "$PROFILE"
  CreateDirectory "$SMPROGRAMS\Arvenhold"
  CreateShortcut "$SMPROGRAMS\Arvenhold\Arvenhold.lnk" "$INSTDIR\Arvenhold.exe"
  CreateShortcut "$SMPROGRAMS\Arvenhold\Uninstall Arvenhold.lnk" "$INSTDIR\Uninstall.exe"
  WriteRegStr HKCU "${KEY}" "DisplayName" "Arvenhold"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "Morrowick"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\Arvenhold.exe"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Arvenhold\Arvenhold.lnk"
  Delete "$SMPROGRAMS\Arvenhold\Uninstall Arvenhold.lnk"
  RMDir "$SMPROGRAMS\Arvenhold"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
