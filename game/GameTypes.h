// The game's component classes, registered with an engine's type registry so scenes and
// prefabs can create them and bind their methods.
#pragma once

#include "engine/scene/Registry.h"

namespace fizz {

/// Registers every game component class. Call once per engine, before loading scenes.
void RegisterGameTypes(fern::TypeRegistry& types);

// One per subsystem folder, each next to the classes it registers.
void RegisterCommonTypes(fern::TypeRegistry& types);
void RegisterBoardTypes(fern::TypeRegistry& types);
void RegisterProgressTypes(fern::TypeRegistry& types);
void RegisterShopTypes(fern::TypeRegistry& types);
void RegisterMatchTypes(fern::TypeRegistry& types);
void RegisterPlayTypes(fern::TypeRegistry& types);
void RegisterResolveTypes(fern::TypeRegistry& types);
void RegisterHudTypes(fern::TypeRegistry& types);
void RegisterTutorialTypes(fern::TypeRegistry& types);
void RegisterMenuTypes(fern::TypeRegistry& types);
void RegisterBonusTypes(fern::TypeRegistry& types);
void RegisterServicesTypes(fern::TypeRegistry& types);
void RegisterCrossPromotionTypes(fern::TypeRegistry& types);
void RegisterDeviceTypes(fern::TypeRegistry& types);

}  // namespace fizz
