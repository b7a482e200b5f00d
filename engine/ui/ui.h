// The UI toolkit: screen-space canvases with a reference-resolution scaler, rect transforms,
// images, text, canvas groups, widgets, automatic layout and the pointer event system.
//
// Decisions (details in each header):
// - Components sit beside the Transform (RectTransform included) and are registered by name
//   for templates with RegisterUiComponents(); the loaders for sprites (png) and fonts
//   (ttf / otf / ttc) are registered there too.
// - A world's UiSystem (canvases, layout, one batched draw as a render overlay) and EventSystem
//   (raycasts and pointer events in Phase::Input) are services made on first use by canvases
//   and raycasters.
#pragma once

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_types.h"

namespace engine {

void RegisterUiComponents();

}  // namespace engine
