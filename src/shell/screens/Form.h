// The base of every screen and panel of ours: its handlers never run while it is being destroyed.
#pragma once

#include <QWidget>

// Qt tears a widget's controls down in QWidget's own destructor, after the screen's part of the object is
// gone. A box that loses the focus then (its window closing around it), or a tree or list whose current
// item goes with its items, would still call the screen's handler, on an object that is no longer the
// screen. So, as the screen's part ends, every object inside it falls silent.
void SilenceForTeardown(QWidget* form);

template <class W = QWidget>
class Form : public W {
public:
    using W::W;
    ~Form() override { SilenceForTeardown(this); }
};
