#pragma once
// The twelve scenes, in the order they play.

void PlayOpeningTitles();
void PlayWordMontage();
void PlayTruthCards();
void PlayMirrorMorph();
void PlayRotozoomer();
void PlayPaletteTransition();
void PlayQuestionTexts();
void PlayPictureAnimation();
void PreparePictureSet();
void PlayGreetings();
void PlayFlashWarps();
void PlayClosingTexts();

// The three pear lines: the truth cards show them, and the closing texts again.
void DrawPearLines();
