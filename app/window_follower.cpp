// The window's shape between the platform and the player's settings file.
#include "app/window_follower.h"

#include "platform/platform.h"
#include "scenes/game_state.h"
#include "settings/settings.h"

namespace {

int SeenChanges = 0;
bool Unsaved = false;
int ChangedAt = 0;

WindowShape ShapeOf(const WindowSettings& window) {
  WindowShape shape;
  shape.Width = window.Width;
  shape.Height = window.Height;
  shape.Maximised = window.Maximised ? 1 : 0;
  shape.Fullscreen = window.Fullscreen ? 1 : 0;
  shape.Sharp = window.Scaling == ScalingStyle::Sharp ? 1 : 0;
  return shape;
}

// Takes a change of shape into the settings; true when there was one.
bool TakeNewShape() {
  WindowShape shape;
  const int changes = GetWindowShape(shape);
  if (changes == SeenChanges) return false;
  SeenChanges = changes;
  WindowSettings& window = PlayerSettings.Window;
  window.Width = shape.Width;
  window.Height = shape.Height;
  window.Maximised = shape.Maximised != 0;
  window.Fullscreen = shape.Fullscreen != 0;
  return true;
}

}  // namespace

void OpenWindowAsLeft() {
  LoadPlayerSettings();
  SeenChanges = 0;
  Unsaved = false;
  SetWindowShape(ShapeOf(PlayerSettings.Window));
}

void FollowWindowShape() {
  if (TakeNewShape()) {
    Unsaved = true;
    ChangedAt = NowMilliseconds();
  }
  // A play's frames never wait for the disk: its shape waits for the result screen.
  if (!Unsaved || SceneId == ScenePlay) return;
  if (((NowMilliseconds() - ChangedAt) & 0x7FFFFFFF) < WindowSettleMilliseconds) return;
  SavePlayerSettings();
  Unsaved = false;
}

void KeepWindowShapeAtShutDown() {
  if (TakeNewShape()) Unsaved = true;
  if (Unsaved) SavePlayerSettings();
  Unsaved = false;
}
