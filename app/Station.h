#pragma once
// The room a station treats the patient in (its rows are in app/Room.h): the wall behind, the
// table and the tray, and the next button that leads on, kept by every station the same way. A
// prop a station does not have stays null. Rows bind them naming the station:
// pieces::bind<&X::table, X>(Part::Table).
#include "app/Screen.h"

namespace eng {
class Sprite;
}

namespace plumbrix {

template <class T>
class Station : public Screen<T> {
public:
    eng::Sprite* background = nullptr;
    eng::Sprite* table = nullptr;
    eng::Sprite* tray = nullptr;
    eng::Sprite* nextbtn = nullptr;
};

}  // namespace plumbrix
