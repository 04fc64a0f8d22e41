/*
 * Runs a table of addresses through ClassifyLink and checks that MayLeaveGame agrees with it. The
 * accepted rows are https addresses with a plain host, market links and mail to one recipient; the
 * rest must come back as Refused.
 */
#include "engine/platform/link_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::LinkKind;

// The one table of what may leave the game; the parents' links, the cross-promotion link and the desktop
// opener all ask ClassifyLink.
TEST(LinkRuleTest, OneTableOfAddressesThatMayLeaveTheGame) {
    // The scheme is matched in either case, and a port or query may follow the host directly. User
    // names before the host, an empty or oversized port, and blanks or control characters are
    // refused. Addresses are std::string because one row holds a zero byte: its explicit length of
    // 22 keeps that byte and the x after it, where a bare literal would end at 20.
    const std::pair<std::string, LinkKind> cases[] = {
        {"https://example.com/privacy", LinkKind::Web},
        {"HTTPS://EXAMPLE.COM", LinkKind::Web},
        {"https://example.com:8443/a?b=c#d", LinkKind::Web},
        {"https://example.com?x=1", LinkKind::Web},
        {"market://details?id=com.example.dollhouse", LinkKind::Store},
        {"MARKET://search?q=pub:Maker", LinkKind::Store},
        {"mailto:parents@example.com", LinkKind::Mail},
        {"mailto:parents@example.com?subject=Hello", LinkKind::Mail},
        {"http://example.com", LinkKind::Refused},
        {"https://", LinkKind::Refused},
        {"https:///x", LinkKind::Refused},
        {"https:x", LinkKind::Refused},
        {"https:/x.example", LinkKind::Refused},
        {"https://play.google.com@evil.example/", LinkKind::Refused},
        {"https://user:pw@example.com/", LinkKind::Refused},
        {"https://example.com:/", LinkKind::Refused},
        {"https://example.com:99999999/", LinkKind::Refused},
        {"https://.example.com/", LinkKind::Refused},
        {"https://example.com\\@evil.example/", LinkKind::Refused},
        {"https://ex\xc3\xa4mple.com/", LinkKind::Refused},
        {"market://", LinkKind::Refused},
        {"market:details?id=x", LinkKind::Refused},
        {"market:///details", LinkKind::Refused},
        {"mailto:", LinkKind::Refused},
        {"mailto:nobody", LinkKind::Refused},
        {"mailto:a@b@example.com", LinkKind::Refused},
        {"mailto:@example.com", LinkKind::Refused},
        {"", LinkKind::Refused},
        {"DEFAULT", LinkKind::Refused},
        {"file:///etc/passwd", LinkKind::Refused},
        {"javascript:alert(1)", LinkKind::Refused},
        {"intent://scan/#Intent;scheme=zxing;end", LinkKind::Refused},
        {"/usr/bin/xterm", LinkKind::Refused},
        {"-https://x.example", LinkKind::Refused},
        {" https://a.example", LinkKind::Refused},
        {"https://example.com/a b", LinkKind::Refused},
        {"https://example.com/\n--flag", LinkKind::Refused},
        {"https://example.com/\t", LinkKind::Refused},
        {std::string("https://example.com/\0x", 22), LinkKind::Refused},
        {"https://example.com/\x7f", LinkKind::Refused},
    };
    for (const auto& [address, kind] : cases) {
        // The quotes in the message make an empty address or a leading blank visible when a row
        // fails.
        EXPECT_EQ(engine::ClassifyLink(address), kind) << '"' << address << '"';
        // The yes-or-no form has to follow the kind: true for Web, Store and Mail, false for
        // Refused. A new kind of link needs rows here for both answers.
        EXPECT_EQ(engine::MayLeaveGame(address), kind != LinkKind::Refused) << '"' << address << '"';
    }
}

} // namespace
