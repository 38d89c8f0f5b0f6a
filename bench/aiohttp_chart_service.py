#!/usr/bin/env python3
"""What a user would write instead of biorhythm-serve: aiohttp and Pillow drawing a simpler
chart (three sine curves of a month on a grid, a title) as JPEG, one process a core with
SO_REUSEPORT. For scripts/bench-serve only.

Usage: aiohttp_chart_service.py PORT PROCESSES
"""
import datetime
import io
import math
import multiprocessing
import sys

from aiohttp import web
from PIL import Image, ImageDraw


def draw(day, month, year, name, period_month, period_year):
    image = Image.new("RGB", (640, 480), "white")
    pen = ImageDraw.Draw(image)
    pen.text((20, 10), f"{name} {period_month}/{period_year}", fill="black")
    for x in range(40, 620, 19):
        pen.line([(x, 40), (x, 440)], fill=(220, 220, 220))
    pen.line([(40, 240), (620, 240)], fill="black")
    born = datetime.date(year, month, day)
    first = datetime.date(period_year, period_month, 1)
    for cycle, colour in ((23, "red"), (28, "green"), (33, "blue")):
        points = []
        for d in range(31):
            t = (first - born).days + d
            points.append((40 + d * 19, 240 - 190 * math.sin(2 * math.pi * t / cycle)))
        pen.line(points, fill=colour, width=2)
    out = io.BytesIO()
    image.save(out, "JPEG", quality=90)
    return out.getvalue()


async def chart(request):
    q = request.query
    try:
        body = draw(int(q["day"]), int(q["month"]), int(q["year"]), q["name"],
                    int(q["period_month"]), int(q["period_year"]))
    except (KeyError, ValueError):
        return web.json_response({"error": "bad request"}, status=400)
    return web.Response(body=body, content_type="image/jpeg")


def serve(port):
    app = web.Application()
    app.router.add_get("/v1/chart.jpg", chart)
    web.run_app(app, host="127.0.0.1", port=port, reuse_port=True, print=None, access_log=None)


if __name__ == "__main__":
    port, processes = int(sys.argv[1]), int(sys.argv[2])
    workers = [multiprocessing.Process(target=serve, args=(port,)) for _ in range(processes)]
    for worker in workers:
        worker.start()
    for worker in workers:
        worker.join()
