// The hosts' table of report types kept in step with the module's: the hosts see the module only
// through its exports, so their table is their own, and this compares it with the main window's
// radio group: the captions in their order, and what choosing each item enables.
#include "Reports.h"
#include "RunReview.h"

#include "support/FileCompare.h"
#include "support/ModuleHost.h"
#include "support/ModuleTest.h"
#include "support/TestDatabase.h"
#include "support/TestEnv.h"
#include "vcl/RadioGroup.h"

#include <gtest/gtest.h>

namespace {

struct ReportTypes : testenv::WorkedExampleWindow {
    void SetUp() override { LoadWorkedExample(); }
};

} // namespace

TEST_F(ReportTypes, TheHostsTableIsTheMainWindowsItems) {
    auto* group = host.Find<vcl::TRadioGroup>(QStringLiteral("RdgTipRepo"));
    ASSERT_NE(group, nullptr);

    const QList<hosts::ReportType>& types = hosts::ReportTypes();
    QStringList captions;
    for (const hosts::ReportType& t : types)
        captions << t.caption;
    EXPECT_EQ(captions, group->Items());
    EXPECT_EQ(hosts::ReportAt(-1), nullptr);
    EXPECT_EQ(hosts::ReportAt(int(types.size())), nullptr);
    for (int i = 0; i < types.size(); ++i) {
        const hosts::ReportType& t = types[i];
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(t.ItemIndex(), i);
        EXPECT_EQ(hosts::FindReport(t.name), &t);
        host.ChooseReport(i);
        ASSERT_EQ(group->ItemIndex(), i);
        EXPECT_EQ(hosts::ReportAt(i), &t);
        // The prototype is typed or picked only where the run takes one; the preview is opened
        // only where the run writes the journal files.
        EXPECT_EQ(host.Find<QWidget>(QStringLiteral("VPFieldCodProt"))->isEnabled(), t.prototype);
        EXPECT_EQ(host.Find<QWidget>(QStringLiteral("VLDBQbe1"))->isEnabled(), t.journal);
        EXPECT_EQ(hosts::FormIsJournal(*host.MainForm()), t.journal);
    }
    host.Unload();
}
