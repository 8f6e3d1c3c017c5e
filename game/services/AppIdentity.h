// AppIdentity: who this app is to stores and to the cross-promotion catalogue.
// Not here: store addresses of other games (crosspromotion/Game.h).
// Depends on: nothing.
#pragma once

#include <string_view>

namespace fizz {

/// The application identifier the stores know the game by.
inline constexpr std::string_view kApplicationIdentifier = "com.fernfizz.game";

/// The store page of an application: "market://details?id=" + identifier.
inline constexpr std::string_view kStorePagePrefix = "market://details?id=";

}  // namespace fizz
