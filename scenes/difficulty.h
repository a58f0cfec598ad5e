// The colour of each difficulty's texts on the select and play screens.
#pragma once

// Basic (126, 206, 244), Advanced (255, 241, 0), Extreme (231, 46, 40).
unsigned DifficultyColour(int difficulty);
