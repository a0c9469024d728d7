// The suggestion service is where the settings store and the agent's typed requests meet: one
// translation unit sees both, and both take an agent record as a value with a JSON form.
#include <LspService/OxAgentRequest.h>
#include <Preferences/StoredForm.h>

#include <gtest/gtest.h>

static_assert(OxRequestProtocol<OxCheckUpdate>);
static_assert(BoxStorable<CheckUpdateResponse>);

TEST(JsonCodable, AnAgentAnswerKeptInASettingsBoxReadsBackEqual)
{
    const UserDefaultsStorageBox<CheckUpdateResponse> box{CheckUpdateResponse{true}};
    const std::optional<UserDefaultsStorageBox<CheckUpdateResponse>> read = UserDefaultsStorageBox<CheckUpdateResponse>::fromRawValue(box.rawValue());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->value.result);
}
