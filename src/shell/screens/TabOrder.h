// The order Tab takes through a screen's controls.
#pragma once

#include <initializer_list>

class QWidget;

// Tab goes through the controls in the order given, the order they are seen in (left to right, then down):
// each follows the one before it, after that one's own parts (a date box's editor, a tab widget's pages).
// A control Tab never reaches is passed over.
void SetTabOrder(std::initializer_list<QWidget*> chain);
