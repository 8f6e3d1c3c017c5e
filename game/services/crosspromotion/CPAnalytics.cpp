/*
 * Reports the steps of the cross-promotion to the analytics service. The public functions differ
 * only in the key and value they give to Send: the key is "widget" for a store page opened
 * straight from the widget, otherwise "window".
 */
#include "game/services/crosspromotion/CPAnalytics.h"

namespace fizz::CPAnalytics {

namespace {

void Send(fern::Engine& engine, const char* key, const char* value) {
    engine.services.analytics->CustomEvent("CrossPromotion", fern::AnalyticsParams({{key, value}}));
}

}  // namespace

void DirectGoToStore(fern::Engine& engine) {
    Send(engine, "widget", "store opened");
}
void WidgetClicked(fern::Engine& engine) {
    Send(engine, "window", "callFromWidget");
}
void WindowShowed(fern::Engine& engine) {
    Send(engine, "window", "showed");
}
void WindowConfirmed(fern::Engine& engine) {
    Send(engine, "window", "confirmed");
}
void WindowCanceled(fern::Engine& engine) {
    Send(engine, "window", "canceled");
}

}  // namespace fizz::CPAnalytics
