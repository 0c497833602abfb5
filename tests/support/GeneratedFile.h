// A file of `lines` equal lines made as they are read, never held anywhere: it notes the largest read asked
// of it, so a test sees how far ahead of the lines handed out a reader has read.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <algorithm>

class GeneratedFile : public QIODevice {
public:
    GeneratedFile(QByteArray line, qint64 lines) : line_(std::move(line)), lines_(lines) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return line_.size() * lines_; }
    qint64 largestRead = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 at = pos();
        const qint64 n = std::max<qint64>(0, std::min(maxSize, size() - at));
        largestRead = std::max(largestRead, n);
        for (qint64 i = 0; i < n; ++i)
            data[i] = line_[static_cast<qsizetype>((at + i) % line_.size())];
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray line_;
    qint64 lines_;
};
