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
  shape.width = window.width;
  shape.height = window.height;
  shape.maximised = window.maximised ? 1 : 0;
  shape.fullscreen = window.fullscreen ? 1 : 0;
  shape.sharp = window.scaling == ScalingStyle::Sharp ? 1 : 0;
  return shape;
}

// Takes a change of shape into the settings; true when there was one.
bool TakeNewShape() {
  WindowShape shape;
  const int changes = GetWindowShape(shape);
  if (changes == SeenChanges) return false;
  SeenChanges = changes;
  WindowSettings& window = PlayerSettings.window;
  window.width = shape.width;
  window.height = shape.height;
  window.maximised = shape.maximised != 0;
  window.fullscreen = shape.fullscreen != 0;
  return true;
}

}  // namespace

void OpenWindowAsLeft() {
  LoadPlayerSettings();
  SeenChanges = 0;
  Unsaved = false;
  SetWindowShape(ShapeOf(PlayerSettings.window));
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
