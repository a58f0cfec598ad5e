// The title screen: its picture; Enter opens song select, F1 the options.
#pragma once

// One frame of the title screen. Enter opens song select once every title is fitted.
void RunTitleScene();
// An Enter on the title is waiting for the titles to be fitted.
extern bool TitleEnterPressed;
