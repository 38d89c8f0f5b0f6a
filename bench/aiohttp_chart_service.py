#!/usr/bin/env python3
"""What a user would write instead of biorhythm-serve: aiohttp and Pillow drawing a simpler chart
of the month as JPEG (quality 90, 640 x 480), one process a core with SO_REUSEPORT. For
scripts/bench-serve only.

What it draws, in DejaVu Sans (TrueType, from fonts-dejavu-core, loaded once a process):
- a title: the name and the month ("Ann Novak - December 2026"), bold;
- a plot of the month: a vertical grid line each day, the zero axis, the day numbers under it
  (one line of text);
- the three cycles (physical 23, emotional 28, intellectual 33 days) as lines through three
  points a day, each in its colour, and a legend naming them.
It is simpler than biorhythm-serve's chart, which also has the table of each day's values, the
birth date, the date of processing and the days of life, its own scale and the emblem, and is
byte for byte what the window and biorhythm-render draw. With a table drawn value by value
(`--table`, 155 texts more) it is a chart of about ours, and several times slower.

Usage: aiohttp_chart_service.py PORT PROCESSES [--table]
"""
import calendar
import datetime
import io
import math
import multiprocessing
import signal
import sys

from aiohttp import web
from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"
CYCLES = (("physical", 23, (200, 0, 0)), ("emotional", 28, (0, 140, 0)),
          ("intellectual", 33, (0, 0, 200)))
LEFT, RIGHT, TOP, BOTTOM = 40, 620, 60, 300  # the plot
TABLE_TOP, ROW = 360, 22


def fonts():
    return (ImageFont.truetype(FONTS + "DejaVuSans-Bold.ttf", 16),
            ImageFont.truetype(FONTS + "DejaVuSans.ttf", 9),
            ImageFont.truetype(FONTS + "DejaVuSans.ttf", 11))


TITLE, SMALL, LABEL = fonts()
MONO = ImageFont.truetype(FONTS + "DejaVuSansMono.ttf", 9)


def draw(day, month, year, name, period_month, period_year, table):
    born = datetime.date(year, month, day)
    first = datetime.date(period_year, period_month, 1)
    days = calendar.monthrange(period_year, period_month)[1]
    image = Image.new("RGB", (640, 480), "white")
    pen = ImageDraw.Draw(image)
    pen.text((LEFT, 14), f"{name} - {calendar.month_name[period_month]} {period_year}",
             font=TITLE, fill="black")
    step = (RIGHT - LEFT) / (days - 1)
    middle = (TOP + BOTTOM) / 2
    for d in range(days):
        x = LEFT + d * step
        pen.line([(x, TOP), (x, BOTTOM)], fill=(225, 225, 225))
    pen.text((LEFT, BOTTOM + 4), " ".join(f"{d + 1:<2}" for d in range(days)), font=MONO,
             fill="black")
    pen.line([(LEFT, middle), (RIGHT, middle)], fill="black")
    lived = (first - born).days
    for index, (cycle, period, colour) in enumerate(CYCLES):
        points = []
        for third in range(3 * (days - 1) + 1):
            t = lived + third / 3
            points.append((LEFT + third * step / 3,
                           middle - (middle - TOP) * math.sin(2 * math.pi * t / period)))
        pen.line(points, fill=colour, width=2)
        legend = LEFT + index * 190
        pen.line([(legend, 335), (legend + 24, 335)], fill=colour, width=2)
        pen.text((legend + 30, 329), f"{cycle} ({period} days)", font=LABEL, fill="black")
    if table:
        draw_table(pen, days, step, lived)
    out = io.BytesIO()
    image.save(out, "JPEG", quality=90)
    return out.getvalue()


def draw_table(pen, days, step, lived):
    column = (RIGHT - LEFT + step) / days
    for d in range(days):
        x = LEFT + d * column + column / 2
        pen.text((x, TABLE_TOP), str(d + 1), font=SMALL, fill="black", anchor="ma")
        for row, (_, period, colour) in enumerate(CYCLES):
            value = round(100 * math.sin(2 * math.pi * (lived + d) / period))
            pen.text((x, TABLE_TOP + (row + 1) * ROW), str(value), font=SMALL, fill=colour,
                     anchor="ma")
    for row in range(5):
        pen.line([(LEFT, TABLE_TOP - 5 + row * ROW), (RIGHT + step, TABLE_TOP - 5 + row * ROW)],
                 fill=(160, 160, 160))


async def chart(request):
    q = request.query
    try:
        body = draw(int(q["day"]), int(q["month"]), int(q["year"]), q["name"],
                    int(q["period_month"]), int(q["period_year"]), request.app["table"])
    except (KeyError, ValueError):
        return web.json_response({"error": "bad request"}, status=400)
    return web.Response(body=body, content_type="image/jpeg")


def serve(port, table):
    app = web.Application()
    app["table"] = table
    app.router.add_get("/v1/chart.jpg", chart)
    web.run_app(app, host="127.0.0.1", port=port, reuse_port=True, print=None, access_log=None)


if __name__ == "__main__":
    port, processes = int(sys.argv[1]), int(sys.argv[2])
    with_table = sys.argv[3:] == ["--table"]
    workers = [multiprocessing.Process(target=serve, args=(port, with_table))
               for _ in range(processes)]
    for worker in workers:
        worker.start()

    def stop(*_):
        # The workers go with their parent, whoever ends it.
        for worker in workers:
            worker.terminate()
        for worker in workers:
            worker.join()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    for worker in workers:
        worker.join()
