// The song catalogue: every chart in the game folder's "txt" folder, with its sound and title font.
#pragma once

// Builds the catalogue once at start-up.
void BuildCatalogue();
