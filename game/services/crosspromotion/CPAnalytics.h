// CPAnalytics: the cross-promotion's analytics events, all named "CrossPromotion" with one parameter.
// Depends on: the engine's analytics service.
#pragma once

#include "engine/engine/Engine.h"

namespace fizz::CPAnalytics {

void DirectGoToStore(fern::Engine& engine);
void WidgetClicked(fern::Engine& engine);
void WindowShowed(fern::Engine& engine);
void WindowConfirmed(fern::Engine& engine);
void WindowCanceled(fern::Engine& engine);

}  // namespace fizz::CPAnalytics
