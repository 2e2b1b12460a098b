#pragma once

#include "JournalCore/Support/JournalError.h"

#include <optional>
#include <QString>

namespace jg {

// Which way AI work goes.
class AIMode {
public:
    enum class Kind { none, managed, ownKeys };

    static AIMode none(PlanBlock block) { return AIMode(Kind::none, block); }
    static AIMode managed() { return AIMode(Kind::managed, std::nullopt); }
    static AIMode ownKeys() { return AIMode(Kind::ownKeys, std::nullopt); }

    // Own keys win when chosen and present; else the proxy when the account is
    // served by it (managedActive absent: signed out); else nothing yet.
    static AIMode decide(bool useOwnKeys, bool hasOwnKeys, std::optional<bool> managedActive);

    Kind kind() const { return m_kind; }
    // The hold of `none`; absent for the other modes.
    std::optional<PlanBlock> block() const { return m_block; }
    // "own-keys", "managed" or "none(signed_out)".
    QString label() const;

    bool operator==(const AIMode&) const = default;

private:
    AIMode(Kind kind, std::optional<PlanBlock> block) : m_kind(kind), m_block(block) {}

    Kind m_kind;
    std::optional<PlanBlock> m_block;
};

} // namespace jg
