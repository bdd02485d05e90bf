#pragma once

// What the keyboard player asks of the window that plays with it.
class CKeyboardPlayerOwner {
public:
    // The velocity setting at this moment, 0 to 127 (the window's velocity up-down).
    virtual int VelocitySetting() const = 0;
    // The held-key flags have changed: the keyboard picture shows them anew.
    virtual void HeldKeysChanged() = 0;

protected:
    ~CKeyboardPlayerOwner() = default;
};
