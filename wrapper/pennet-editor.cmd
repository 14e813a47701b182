@rem pennet-editor.cmd: starts pennet-editor.exe from this folder with every argument as given.
@"%~dp0pennet-editor.exe" %*
@exit /b %errorlevel%
