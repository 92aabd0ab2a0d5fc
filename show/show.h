#pragma once
// What follows the natural end: the program leaves, or the show plays again from its
// start (a party screen), until Esc or a failure.
enum class AfterTheEnd { Leave, PlayAgain };

// The whole show on the installed platform: start-up, the scenes, shutdown.
// Returns the program's exit code; every way out passes through here.
int RunShow(AfterTheEnd after = AfterTheEnd::Leave);

// Start-up alone: everything ready for the first scene, the music playing.
void StartUp();
