// The staff browser screen opened offscreen over the organisation of browser_fixture.h.
#pragma once

#include "staff/browser_fixture.h"

#include "staff/screens/browser_screen.h"

#include "platform/screens/FlexGrid.h"

#include <QPushButton>

#include <memory>

// frm员工档案 over the organisation of Base (a BrowserFixture), with its controls found by objectName.
template <class Base>
class BrowserScreenOn : public Base {
protected:
    void TearDown() override
    {
        form.reset();
        Base::TearDown();
    }

    // Opens the screen for the user logged in and runs its first activation.
    void openForm()
    {
        form = std::make_unique<frm员工档案>();
        form->Form_Activate();
    }

    template <class T = QWidget>
    T* w(const char* name)
    {
        T* found = form->findChild<T*>(QString::fromUtf8(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QPushButton* button(const char* name) { return w<QPushButton>(name); }
    FlexGrid* grid(const char* name) { return w<FlexGrid>(name); }
    bool enabled(const char* name) { return button(name)->isEnabled(); }

    void clickRow(const char* gridName, int row)
    {
        FlexGrid* g = grid(gridName);
        g->setRow(row);
        emit g->Click();
    }

    // The texts of one column, data rows only.
    QStringList column(const char* gridName, int col)
    {
        QStringList out;
        FlexGrid* g = grid(gridName);
        for (int r = 1; r < g->Rows(); ++r)
            out << g->TextMatrix(r, col);
        return out;
    }

    // The first data row whose column holds the text; 0 when none does.
    int rowOf(const char* gridName, int col, const QString& text)
    {
        const QStringList texts = column(gridName, col);
        return static_cast<int>(texts.indexOf(text)) + 1;
    }

    std::unique_ptr<frm员工档案> form;
};

using BrowserScreenFixture = BrowserScreenOn<BrowserFixture>;
