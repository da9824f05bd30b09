// The receiver's nine forms and processing objects as test programs and benchmarks put them
// away. Free of the test framework.
#pragma once

// Closes the main window if its sound is open and destroys the nine forms, leaving their global
// pointers empty. Buffer messages still on their way, through the event loop or in the
// process-wide queue, are dropped; WinMain can run again afterwards.
void DestroyChirpsForms();

// Puts the processing objects and the capture loop's state back to their program-start state.
void ResetProcessingObjects();
