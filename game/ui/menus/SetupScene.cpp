/*
 * Loads the scene named by sceneToLoad when the component starts and logs the message if that
 * fails.
 */
#include "game/ui/menus/SetupScene.h"

namespace fizz {

void SetupScene::Start() {
    if (auto r = engine().resources.LoadScene(sceneToLoad); !r.ok()) engine().log.Error(r.error().message);
}

void SetupScene::Register(fern::TypeRegistry& types) {
    types.Register<SetupScene>("SetupScene").Field("sceneToLoad", &SetupScene::sceneToLoad);
}

}  // namespace fizz
