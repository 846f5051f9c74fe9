#!/usr/bin/python3
"""Stone texture: 240x240 RGB cobbles that tile seamlessly.

Everything is computed on a torus: the cell points of the cobbles are wrapped
in all nine neighbouring copies of the tile, and every noise field is made by
filtering white noise in the frequency domain, which is periodic by
construction. Tiling the picture therefore shows no seam.

The picture sits behind all text and is darkened again by the screens, so it
is kept mid to dark with soft contrast.

Usage: make_stone.py OUTPUT.png
"""
import sys

import numpy as np
from PIL import Image

SIZE = 240
SEED = 25010


def periodic_noise(rng, size, beta, low_cut=0.0):
    """Smooth noise that wraps around: white noise shaped to a 1/f^beta spectrum."""
    white = rng.standard_normal((size, size))
    fx = np.fft.fftfreq(size)[None, :]
    fy = np.fft.fftfreq(size)[:, None]
    f = np.sqrt(fx * fx + fy * fy)
    f[0, 0] = 1.0
    spectrum = np.fft.fft2(white) / f ** beta
    spectrum[0, 0] = 0.0
    if low_cut > 0:
        spectrum[f < low_cut] = 0.0
    field = np.real(np.fft.ifft2(spectrum))
    field -= field.mean()
    return field / (field.std() + 1e-12)


def cell_points(rng):
    """Jittered grid of stone centres, relaxed a little so the stones vary but none is tiny."""
    grid = 6
    step = SIZE / grid
    pts = []
    for j in range(grid):
        for i in range(grid):
            # Shift alternate rows so the stones do not line up in columns.
            x = (i + 0.5 + (0.5 if j % 2 else 0.0)) * step
            y = (j + 0.5) * step
            pts.append((x + rng.uniform(-0.32, 0.32) * step,
                        y + rng.uniform(-0.32, 0.32) * step))
    pts = np.array(pts) % SIZE
    # Dropping a few points merges neighbouring cells into longer stones.
    keep = np.ones(len(pts), bool)
    for idx in rng.choice(len(pts), 3, replace=False):
        keep[idx] = False
    pts = pts[keep]
    # A few points added in the widest gaps give some smaller stones between the large
    # ones; candidates too close to an existing centre would only make slivers.
    added = 0
    while added < 3:
        c = rng.uniform(0, SIZE, 2)
        d = np.abs(pts - c)
        d = np.minimum(d, SIZE - d)
        if np.sqrt((d * d).sum(1)).min() > 0.62 * step:
            pts = np.concatenate([pts, c[None, :]])
            added += 1
    return pts


def voronoi(points, xs, ys):
    """Nearest cell, and the distance to the border with the second nearest, on the torus."""
    n = len(points)
    # Wrapped copies of every point.
    offsets = [(dx, dy) for dx in (-SIZE, 0, SIZE) for dy in (-SIZE, 0, SIZE)]
    px = np.concatenate([points[:, 0] + dx for dx, dy in offsets])
    py = np.concatenate([points[:, 1] + dy for dx, dy in offsets])
    owner = np.tile(np.arange(n), len(offsets))
    d2 = (xs[..., None] - px) ** 2 + (ys[..., None] - py) ** 2
    order = np.argsort(d2, axis=-1)
    first = order[..., 0]
    # Distance to the bisector with each other candidate; the smallest is the edge distance.
    p1x = px[first]
    p1y = py[first]
    # Smooth minimum over the borders with the nearest few neighbours: rounds the
    # corners of the cells so the stones look worn rather than cut.
    acc = np.zeros(xs.shape)
    soft = 2.2
    for k in range(1, 8):
        other = order[..., k]
        ox = px[other]
        oy = py[other]
        mx = (p1x + ox) * 0.5
        my = (p1y + oy) * 0.5
        nx = ox - p1x
        ny = oy - p1y
        nl = np.sqrt(nx * nx + ny * ny) + 1e-9
        dist = ((mx - xs) * nx + (my - ys) * ny) / nl
        dist = np.where(owner[other] == owner[first], 1e6, dist)
        acc += np.exp(-np.clip(dist, -50, 1e6) / soft)
    return owner[first], -soft * np.log(acc)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "stone.png"
    rng = np.random.default_rng(SEED)
    ys, xs = np.mgrid[0:SIZE, 0:SIZE].astype(float)

    # Warp the sample positions so the stone borders wander instead of being straight.
    warp_x = periodic_noise(rng, SIZE, 2.2)
    warp_y = periodic_noise(rng, SIZE, 2.2)
    wx = xs + 7.0 * warp_x
    wy = ys + 7.0 * warp_y

    points = cell_points(rng)
    cell, edge = voronoi(points, wx, wy)
    ncell = len(points)

    # Mortar: the gap between stones, varying in width along the joints.
    gap = 1.6 + 0.9 * periodic_noise(rng, SIZE, 1.8)
    inside = np.clip(edge - gap, 0.0, None)

    # Height: each stone is a rounded pillow with its own tilt and lumps.
    dome = 1.0 - np.exp(-inside / 4.5)
    lumps = periodic_noise(rng, SIZE, 1.6)
    pits = periodic_noise(rng, SIZE, 0.9)
    tilt_a = rng.uniform(-1, 1, ncell)[cell]
    tilt_b = rng.uniform(-1, 1, ncell)[cell]
    cx = points[cell, 0]
    cy = points[cell, 1]
    rx = (xs - cx + SIZE / 2) % SIZE - SIZE / 2
    ry = (ys - cy + SIZE / 2) % SIZE - SIZE / 2
    height = 7.0 * dome + 0.9 * lumps * dome + 0.25 * pits + 0.025 * (tilt_a * rx + tilt_b * ry) * dome
    mortar = inside <= 0.0
    height = np.where(mortar, -0.6 + 0.35 * pits, height)

    # Surface normals from the periodic height gradient; light from the top left.
    gx = (np.roll(height, -1, 1) - np.roll(height, 1, 1)) * 0.5
    gy = (np.roll(height, -1, 0) - np.roll(height, 1, 0)) * 0.5
    nz = 1.0 / np.sqrt(gx * gx + gy * gy + 1.0)
    nx = -gx * nz
    ny = -gy * nz
    light = np.array([-0.55, -0.6, 0.58])
    light /= np.linalg.norm(light)
    lambert = np.clip(nx * light[0] + ny * light[1] + nz * light[2], 0.0, 1.0)
    flat = light[2]
    shade = 0.55 + 0.55 * (lambert / flat - 1.0) + 0.45

    # Occlusion: joints and the stone foot lie in shadow.
    occlusion = np.clip(0.55 + 0.45 * np.minimum(inside / 3.0, 1.0), 0.0, 1.0)
    occlusion = np.where(mortar, 0.62, occlusion)

    # Colour: grey with a slight green-blue cast, each stone its own tint and brightness.
    stone_bright = rng.uniform(0.82, 1.14, ncell)[cell]
    stone_warm = rng.uniform(-1.0, 1.0, ncell)[cell]
    grain = rng.standard_normal((SIZE, SIZE))
    mottle = periodic_noise(rng, SIZE, 1.3)
    veins = np.abs(periodic_noise(rng, SIZE, 1.5))
    fine = periodic_noise(rng, SIZE, 0.5)

    base = 92.0 * stone_bright * (1.0 + 0.07 * mottle) * (1.0 - 0.12 * np.exp(-veins * 6.0) * dome)
    tint = np.stack([
        1.00 + 0.035 * stone_warm,
        1.025 + 0.008 * stone_warm,
        1.00 - 0.035 * stone_warm,
    ], axis=-1)
    rgb = base[..., None] * tint
    mortar_rgb = np.array([74.0, 72.0, 66.0]) * (1.0 + 0.12 * pits + 0.06 * grain)[..., None]
    rgb = np.where(mortar[..., None], mortar_rgb, rgb)
    # Soften the stone edge into the mortar over about a pixel.
    blend = np.clip(inside / 1.2, 0.0, 1.0)[..., None]
    rgb = mortar_rgb * (1.0 - blend) + rgb * blend

    rgb *= (shade * occlusion)[..., None]
    rgb += (3.2 * grain + 3.0 * fine)[..., None]
    rgb += np.stack([grain * 0.8, grain * -0.4, grain * 0.6], axis=-1)

    img = np.clip(np.rint(rgb), 0, 255).astype(np.uint8)
    lum = 0.299 * img[..., 0] + 0.587 * img[..., 1] + 0.114 * img[..., 2]
    print(f"stone: mean luminance {lum.mean():.1f}, min {lum.min():.0f}, max {lum.max():.0f}")
    Image.fromarray(img, "RGB").save(out, optimize=True)


if __name__ == "__main__":
    main()
