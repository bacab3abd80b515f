@echo off
rem Builds an image from a folder and lists it: pack-example.bat [FOLDER] [IMAGE]
rem (disk and game.edd by default). The folder's files go to user area 0, its folders
rem u1 to u15 to those user areas; --force replaces the old image whole.
setlocal
set "folder=%~1"
if "%folder%"=="" set "folder=disk"
set "image=%~2"
if "%image%"=="" set "image=game.edd"
kdtool pack "%image%" "%folder%" --force
if errorlevel 1 exit /b %errorlevel%
kdtool ls "%image%"
