#pragma once
// The whole show on the installed platform: start-up, the scenes, shutdown.
// Returns the program's exit code; every way out passes through here.
int RunShow();

// Start-up alone: everything ready for the first scene, the music playing.
void StartUp();
