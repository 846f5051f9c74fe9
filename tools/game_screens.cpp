// Renders the game screen in the states a player sees (play, a line clear in mid-flash,
// the pause menu, game over) with the real assets, and saves each as a PNG, enlarged 2x.
// Usage: game_screens OUTPUT_DIRECTORY
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace {

// The frame is B, G, R with its bottom row first; a saved picture is R, G, B bottom-up,
// which is also the Image layout, so only the channels swap.
void saveFrame(const std::vector<uint8_t>& frame, const std::string& path) {
  Image picture(platform::frameWidth * 2, platform::frameHeight * 2, 3, nullptr);
  for (int y = 0; y < platform::frameHeight * 2; ++y) {
    for (int x = 0; x < platform::frameWidth * 2; ++x) {
      const uint8_t* s = &frame[((y / 2) * platform::frameWidth + x / 2) * 3];
      uint8_t* d = picture.samples() + (static_cast<size_t>(y) * platform::frameWidth * 2 + x) * 3;
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  if (!picture.save(path.c_str())) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

// A well filled from the bottom with dealt-looking hues, rows given as strings of '#'.
void fillRows(GameState& game, const std::vector<std::string>& rows) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int k = 0; k < 10; ++k) {
      game.board[r * 10 + k] = rows[r][k] == '#' ? 79 + (r * 37 + k * 53) % 433 : -1;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  std::filesystem::create_directories(out);
  // Start-up reads "hiscores" from the working directory: give it an empty one.
  char pattern[] = "/tmp/quobex2-screens.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::filesystem::current_path(pattern);

  platform::seedRandom(2026);
  std::vector<uint8_t> frame(platform::frameBytes);
  World world;
  startUp(world, frame.data());
  GameState& game = *world.game;
  for (int i = 0; i < 37; ++i) world.ripples->step();
  world.ripples->buildMap();
  auto render = [&](const char* name) {
    game.render(frame.data(), *world.ripples, *world.fontLarge, *world.fontMedium,
                world.maskFrames);
    saveFrame(frame, (out / name).string());
  };

  game.newGame(7, 4711);
  fillRows(game,
           {"##.#######", "#######.##", "##.####.##", "#.##.#####", ".##..##.#.", "...#..#..."});
  game.score = 1234;
  render("play.png");

  fillRows(game, {"##########", "##########", "#.##.#####", "##########", "##########",
                  ".##..##.#.", "...#..#..."});
  game.clearing = true;
  game.fullRowCount = 4;
  const int32_t rows[4] = {0, 1, 3, 4};
  for (int i = 0; i < 4; ++i) game.fullRows[i] = rows[i];
  game.clearFrame = 2;
  render("clearing.png");

  game.clearing = false;
  game.fullRowCount = 0;
  game.paused = true;
  game.pauseSelection = 1;
  render("pause.png");

  game.paused = false;
  fillRows(game, {"##.#######", "#######.##", "##.####.##", "#.##.#####", ".##..##.#.",
                  "######.###", "###.######", "#.########", "##.#######", "#######.##",
                  "##.####.##", "#.##.#####", ".##.###.#.", "######.###", "###.######",
                  "#.########", "##.#######", "#######.##", "##.####.##", "...##....."});
  game.gameOver = true;
  game.score = 98765432;
  render("gameover.png");

  shutDown(world);
  std::filesystem::current_path(out);
  std::filesystem::remove_all(pattern);
  std::printf("wrote play.png, clearing.png, pause.png, gameover.png to %s\n", out.c_str());
  return 0;
}
