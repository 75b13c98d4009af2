// SPDX-License-Identifier: GPL-3.0-or-later
// Known media answers: each tests/data/onvif_media/NAME.xml is the body of
// one HTTP answer, NAME.expected what it reads as. The name's first words say
// which request it answers and which Media version reads it. Beside them the
// addresses a camera names, and what a picture's first bytes say it is.

#include "onvif/media_answers.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "onvif/camera_url.h"
#include "onvif/snapshot_fetch.h"
#include "tests/support/data_files.h"

namespace {

const std::filesystem::path kDir = std::filesystem::path(LANVARO_TEST_DATA) / "onvif_media";

OnvifMediaVersion VersionOf(const std::string& name) {
    return name.find("media2") != std::string::npos ? OnvifMediaVersion::Media2 : OnvifMediaVersion::Media;
}

std::string Describe(const std::string& name, std::string_view bytes) {
    std::string facts;
    SoapAnswer answer;
    if (name.starts_with("services") || name.starts_with("capabilities")) {
        std::vector<OnvifServiceAddress> services;
        answer = name.starts_with("services") ? ReadServicesAnswer(bytes, services)
                                              : ReadCapabilitiesAnswer(bytes, services);
        for (const auto& service : services) facts += "service: " + service.ns + " at " + service.xaddr + "\n";
    } else if (name.starts_with("profiles")) {
        std::vector<OnvifMediaProfile> profiles;
        answer = ReadProfilesAnswer(bytes, VersionOf(name), profiles);
        for (const auto& p : profiles) {
            char fps[32] = "none";
            if (p.fps) std::snprintf(fps, sizeof fps, "%.1f", *p.fps);
            facts += "profile: token=" + p.token + " name=" + p.name + " encoding=" + p.encoding +
                     " size=" + std::to_string(p.width) + "x" + std::to_string(p.height) + " fps=" + fps + "\n";
        }
    } else if (name.starts_with("stream_uri") || name.starts_with("snapshot_uri")) {
        std::string uri;
        answer = ReadMediaUriAnswer(bytes, VersionOf(name),
                                    name.starts_with("stream") ? "GetStreamUri" : "GetSnapshotUri", uri);
        facts = "uri: " + uri + "\n";
    } else {
        ADD_FAILURE() << "no reader for " << name;
    }
    switch (answer.kind) {
        case SoapAnswerKind::Response:
            return "kind: response\n" + facts;
        case SoapAnswerKind::Fault:
            return "kind: fault\nproblem: " + answer.problem +
                   "\nnot-authorized: " + (answer.notAuthorized ? "yes" : "no") + "\n";
        case SoapAnswerKind::Unreadable:
            return "kind: unreadable\nproblem: " + answer.problem + "\n";
    }
    return "?";
}

class KnownMediaAnswer : public ::testing::TestWithParam<std::string> {};

TEST_P(KnownMediaAnswer, ReadsAsExpected) {
    const std::string body = ReadDataFile(kDir / (GetParam() + ".xml"));
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(Describe(GetParam(), body), ReadDataFile(kDir / (GetParam() + ".expected")));
}

INSTANTIATE_TEST_SUITE_P(Files, KnownMediaAnswer, ::testing::ValuesIn(DataFileNames(kDir, ".xml")),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

struct UrlCase {
    const char* name;
    const char* given;
    const char* answeringHost;
    const char* cleaned;  // nullptr: refused as no URL
    const char* moved;
};

class NamedAddress : public ::testing::TestWithParam<UrlCase> {};

// Whatever a camera names, nothing of its user info survives, and the host
// put in its place keeps the port and the path.
TEST_P(NamedAddress, LosesItsUserInfoAndMovesToTheAnsweringHost) {
    const UrlCase& c = GetParam();
    const auto url = ParseCameraUrl(c.given);
    if (c.cleaned == nullptr) {
        EXPECT_FALSE(url) << c.given;
        return;
    }
    ASSERT_TRUE(url) << c.given;
    EXPECT_EQ(CameraUrlText(*url), c.cleaned);
    EXPECT_EQ(AtAnsweringHost(*url, c.answeringHost), c.moved);
}

INSTANTIATE_TEST_SUITE_P(
    , NamedAddress,
    ::testing::Values(UrlCase{"Plain", "http://198.51.100.7/snap.jpg", "198.51.100.7", "http://198.51.100.7/snap.jpg",
                              "http://198.51.100.7/snap.jpg"},
                      UrlCase{"UserAndPassword", "rtsp://admin:pa%40ss@198.51.100.7:554/live?x=1", "198.51.100.7",
                              "rtsp://198.51.100.7:554/live?x=1", "rtsp://198.51.100.7:554/live?x=1"},
                      UrlCase{"AtSignsInThePassword", "rtsp://admin:p@ss@word@198.51.100.7/live", "127.77.0.1",
                              "rtsp://198.51.100.7/live", "rtsp://127.77.0.1/live"},
                      UrlCase{"InsideAddressKeepsPortAndPath", "http://192.168.1.64:8080/onvif/snapshot?channel=1",
                              "203.0.113.9", "http://192.168.1.64:8080/onvif/snapshot?channel=1",
                              "http://203.0.113.9:8080/onvif/snapshot?channel=1"},
                      UrlCase{"Ipv6Host", "http://user@[fe80::1]:80/media", "203.0.113.9", "http://[fe80::1]:80/media",
                              "http://203.0.113.9:80/media"},
                      UrlCase{"SchemeInCapitals", "HTTP://198.51.100.7", "198.51.100.8", "http://198.51.100.7",
                              "http://198.51.100.8"},
                      UrlCase{"NoScheme", "198.51.100.7/snap.jpg", "", nullptr, nullptr},
                      UrlCase{"NoHost", "http://admin@/snap.jpg", "", nullptr, nullptr},
                      UrlCase{"LettersInThePort", "http://198.51.100.7:8o/snap.jpg", "", nullptr, nullptr},
                      UrlCase{"LineBreak", "http://198.51.100.7/a\r\nX-Evil: 1", "", nullptr, nullptr},
                      UrlCase{"Blank", "http://198.51.100.7/a b", "", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<UrlCase>& p) { return std::string(p.param.name); });

TEST(CameraHost, ComparesIgnoringCase) {
    EXPECT_TRUE(SameCameraHost("Camera.Local", "camera.local"));
    EXPECT_FALSE(SameCameraHost("198.51.100.7", "198.51.100.70"));
}

struct PictureCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> type;
};

class PictureBytes : public ::testing::TestWithParam<PictureCase> {};

// The bytes decide, whatever the camera's content type said.
TEST_P(PictureBytes, SayWhatTheyAre) { EXPECT_EQ(PictureType(GetParam().bytes), GetParam().type); }

INSTANTIATE_TEST_SUITE_P(
    , PictureBytes,
    ::testing::Values(PictureCase{"Jpeg", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "image/jpeg"},
                      PictureCase{"Png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png"},
                      PictureCase{"PngCutShort", std::string("\x89PNG\r\n\x1A", 7), std::nullopt},
                      PictureCase{"JpegMarkerOnly", std::string("\xFF\xD8", 2), std::nullopt},
                      PictureCase{"HtmlPage", "<html><body>login</body></html>", std::nullopt},
                      PictureCase{"Nothing", "", std::nullopt}),
    [](const ::testing::TestParamInfo<PictureCase>& p) { return std::string(p.param.name); });

}  // namespace
