// A print system without printers: every test of a program that links the platform's widgets starts with
// it (state_platform_widgets.cpp), so that a printout never reaches one of the machine's queues; a test
// that needs a printer puts a stand-in of its own.
#pragma once

#include "platform/screens/Printer.h"

class NoPrinters : public PrintSystem {
public:
    QString defaultPrinter() const override { return {}; }
    Answer submit(const Job&) override { return {Answer::Kind::Refused, QStringLiteral("打印服务中没有这台打印机"), {}}; }
};
