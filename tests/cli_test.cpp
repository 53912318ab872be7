#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>

#include "install/file_ops.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace tervalis {
namespace {

struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the real command-line program, as a player's script would.
Result runCli(const std::string& arguments, const std::string& workingDir) {
    test::TempDir capture;
    const std::string errPath = capture / "\\err";
    const std::string command =
        "cd '" + workingDir + "' && '" TERVALIS_CLI_PATH "' " + arguments + " 2>'" + errPath + "'";
    Result result{-1, "", ""};
    std::FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
        result.out.append(buffer.data(), got);
    }
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = test::readFile(errPath);
    return result;
}

TEST(Cli, Md5PrintsTheDigestOrNothing) {
    test::TempDir dir;
    test::writeFile(dir / "\\f", "abc");
    const Result ok = runCli("md5 f", dir.path());
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.out, "900150983cd24fb0d6963f7d28e17f72\n");
    const Result missing = runCli("md5 missing", dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
}

TEST(Cli, ExtractReportsLogAndBoxes) {
    test::TempDir dir;
    test::writeZip(dir / "\\pkg.zip", {{"a/b.txt", "b"}});
    const Result ok = runCli("extract pkg.zip out/new", dir.path());
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(test::readFile(dir / "\\out\\new\\a\\b.txt"), "b");
    EXPECT_EQ(ok.out, "插件数据初始化完成\n");

    const Result missing = runCli("extract none.zip out", dir.path());
    EXPECT_EQ(missing.exitCode, 1);
    const std::string path = dir / "\\none.zip";
    EXPECT_EQ(missing.err, "解压文件失败: " + path + "文件不存在!\r\n可能被你的杀软拦截或删除\n");
    EXPECT_EQ(missing.out, "插件数据初始化完成\n解压失败" + path + ",文件不存在!\n");
}

TEST(Cli, WrongCallsExitWithTwo) {
    test::TempDir dir;
    for (const std::string args : {"", "md5", "extract a", "frobnicate"}) {
        const Result result = runCli(args, dir.path());
        EXPECT_EQ(result.exitCode, 2) << args;
        EXPECT_NE(result.err.find("Usage: tervalis-cli"), std::string::npos) << args;
    }
    const Result help = runCli("--help", dir.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("extract ARCHIVE TARGET"), std::string::npos);
}

}  // namespace
}  // namespace tervalis
