#pragma once
// Helpers of the scene suites: a scene without a device, a log file the test can read back, and a
// node that records what the scene asks of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "basic/core/log.h"
#include "engine/scene/scene.h"
#include "support/test_paths.h"

// The log goes to a scratch file for the test's lifetime.
class LogCapture {
public:
    explicit LogCapture(const std::string& name) : Path(ulvax::test::ScratchDir(name) / "test.log")
    {
        LogSetPath(Path.string().c_str());
        LogEnabled = true;
        LogIndent = 0;
    }
    ~LogCapture()
    {
        LogEnabled = false;
        LogSetPath("");
    }
    std::string Text() const
    {
        std::ifstream in(Path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path Path;
};

// A scene with its base operations only; Create without owner or device.
class TestScene : public SScene {
public:
    TestScene() { Create(nullptr, nullptr, false); }
};

// A node that appends "<name>:<event>" to a shared journal and runs an optional action in its update.
class RecordingNode : public SObject {
public:
    RecordingNode(std::vector<std::string>& journal, std::string name) : Journal(journal), Name(std::move(name)) { }
    ~RecordingNode() override { Journal.push_back(Name + ":deleted"); }
    void Update(float dt) override
    {
        Journal.push_back(Name + ":update");
        SObject::Update(dt);
        if (OnUpdate)
            OnUpdate();
    }
    void Render() override
    {
        const char* pass = Scene->ShadowVolumePass ? "volume" : Scene->ShadowFillPass ? "fill" : "draw";
        Journal.push_back(Name + ":" + pass);
        if (RequestShadows && !Scene->ShadowVolumePass && !Scene->ShadowFillPass)
            Scene->ShadowsRequested = true;
        if (OnRender)
            OnRender();
    }

    std::vector<std::string>& Journal;
    std::string Name;
    std::function<void()> OnUpdate;
    std::function<void()> OnRender;
    bool RequestShadows = false;
};

inline RecordingNode* AddNode(SScene& scene, std::vector<std::string>& journal, const std::string& name,
                              SObject* parent = nullptr, int32_t kind = 1)
{
    auto* node = new RecordingNode(journal, name);
    EXPECT_TRUE(node->Init(&scene, parent, kind));
    return node;
}
