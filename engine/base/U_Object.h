// The common root of objects that announce themselves as the sender of an event.
#pragma once

namespace orv {

class TObject {
public:
    virtual ~TObject() = default;
};

}  // namespace orv
