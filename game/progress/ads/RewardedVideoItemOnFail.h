// RewardedVideoItemOnFail: the icons on the failure popup's video button, showing whether the
// video continues with extra moves or extra seconds.
// Depends on: the board controller (the level's limit).
#pragma once

#include "engine/engine/Engine.h"

namespace fizz {

class RewardedVideoItemOnFail : public fern::Cloneable<RewardedVideoItemOnFail> {
public:
    fern::Ref<fern::GameObject> moves;
    fern::Ref<fern::GameObject> time;

    static void Register(fern::TypeRegistry& types);

protected:
    void OnEnable() override;
};

}  // namespace fizz
