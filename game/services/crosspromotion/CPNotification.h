// CPNotification: the names of the cross-promotion's notifications.
// Depends on: nothing.
#pragma once

namespace fizz::CPNotification {

inline constexpr const char* AdvertiseLoaded = "crosspromition.advertise.loaded";
inline constexpr const char* AdvertiseWindowShowed = "crosspromition.advertise.window_showed";
inline constexpr const char* AdvertiseWindowCanceled = "crosspromition.advertise.window_canceled";
inline constexpr const char* AdvertiseWindowConfirmed = "crosspromition.advertise.window_confirmed";
inline constexpr const char* AdvertiseGoToStore = "crosspromition.advertise.go_to_store";
inline constexpr const char* AdvertiseWidgetClicked = "crosspromition.advertise.widget_clicked";
inline constexpr const char* AdvertiseWidgetRefreshRequest = "crosspromition.advertise.widget_refresh_request";
/// Sent by an application when it starts.
inline constexpr const char* SceneStart = "scene.start";

}  // namespace fizz::CPNotification
