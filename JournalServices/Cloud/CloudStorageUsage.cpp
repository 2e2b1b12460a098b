/*
 * Keeps the last reported storage figures behind one mutex. The used count and its time are set
 * and cleared together, while the included count changes separately and falls back to the default
 * when unset. Answers feed the record through parseHeader, which rejects malformed text before any
 * stored value is touched.
 */
#include "JournalServices/Cloud/CloudStorageUsage.h"

namespace jg {

namespace {

// White space other than line breaks.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

} // namespace

const std::shared_ptr<CloudStorageUsage>& CloudStorageUsage::shared()
{
    static const std::shared_ptr<CloudStorageUsage> instance = std::make_shared<CloudStorageUsage>();
    return instance;
}

std::optional<std::pair<qint64, QDateTime>> CloudStorageUsage::bytesUsed() const
{
    // One lock covers both reads, so a count is not paired with the time of another report.
    std::lock_guard lock(m_lock);
    if (!m_usedValue || !m_updatedAt) {
        return std::nullopt;
    }
    return std::pair{*m_usedValue, *m_updatedAt};
}

qint64 CloudStorageUsage::bytesIncluded() const
{
    std::lock_guard lock(m_lock);
    return m_includedValue.value_or(defaultBytesIncluded);
}

std::optional<qint64> CloudStorageUsage::parseHeader(QByteArrayView value)
{
    while (!value.isEmpty() && isBlank(value.front())) {
        value = value.sliced(1);
    }
    while (!value.isEmpty() && isBlank(value.back())) {
        value.chop(1);
    }
    QByteArrayView digits = value;
    if (!digits.isEmpty() && (digits.front() == '+' || digits.front() == '-')) {
        digits = digits.sliced(1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    // The digits are checked here because toLongLong would itself skip surrounding white space,
    // line breaks included. Thus " +1024\t" gives 1024, while "12\n" and "1 2" give nothing.
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    // ok is false when the number overflows 64 bits. "-5" passes the digit check and is refused
    // here, but "-0" gives 0.
    if (!ok || number < 0) {
        return std::nullopt;
    }
    return number;
}

void CloudStorageUsage::record(const HTTPResponse& answer, const QDateTime& at)
{
    const std::optional<QByteArray> header = answer.header(storageUsedHeader.toByteArray());
    if (!header) {
        return;
    }
    const std::optional<qint64> used = parseHeader(*header);
    if (!used) {
        return;
    }
    std::lock_guard lock(m_lock);
    m_usedValue = used;
    m_updatedAt = at;
}

void CloudStorageUsage::set(std::optional<qint64> bytesUsed, std::optional<qint64> bytesIncluded,
                            const QDateTime& at)
{
    std::lock_guard lock(m_lock);
    m_usedValue = bytesUsed;
    // Without a count the time is dropped too, since bytesUsed reports both or neither.
    m_updatedAt = bytesUsed ? std::optional<QDateTime>(at) : std::nullopt;
    if (bytesIncluded) {
        m_includedValue = bytesIncluded;
    }
}

void CloudStorageUsage::reset()
{
    std::lock_guard lock(m_lock);
    m_usedValue.reset();
    m_includedValue.reset();
    m_updatedAt.reset();
}

} // namespace jg
