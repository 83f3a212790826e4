#pragma once
// The event signatures and the small enumerations that the controls and forms share. Handlers
// receive the sender as the toolkit's handlers do; they are plain std::function members, called
// by the controls through the guard.
#include <QChar>
#include <QObject>
#include <functional>

namespace vcl {

using TNotifyEvent = std::function<void(QObject* Sender)>;
// The key may be replaced; setting it to 0 discards it.
using TKeyPressEvent = std::function<void(QObject* Sender, QChar& Key)>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftStateFlag {
    ssShift = 0x01,
    ssAlt = 0x02,
    ssCtrl = 0x04,
    ssLeft = 0x08,
    ssRight = 0x10,
    ssMiddle = 0x20,
    ssDouble = 0x40
};
using TShiftState = int;
using TMouseEvent =
    std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(QObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(QObject* Sender, bool& CanClose)>;

// Modal results of forms and buttons.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

// Layout of a control inside its parent.
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };
using TAnchors = int;
constexpr TAnchors DefaultAnchors = akLeft | akTop;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

} // namespace vcl
